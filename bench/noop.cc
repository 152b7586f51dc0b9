// Starts and exits: the limit that every program's start-up is held to.
int main() {}
