// krterm: the terminal program's entry point.
int main() { return 0; }
