// The floor of a start: a program that links the same libraries as the real
// one and does nothing, so its start is the loader's and the libraries' own.
int main() { return 0; }
