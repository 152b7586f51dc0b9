// Starts and exits, linked as the programs are: what the C++ runtime and
// the libraries add to a start-up before any of the programs' own work.
int main() {}
