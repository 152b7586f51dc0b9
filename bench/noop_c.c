/* Starts and exits, linked only with the C library: the floor that every
   program's start-up is held to. */
int main(void) { return 0; }
