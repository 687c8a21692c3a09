// krhost: the bundled local host.
int main() { return 0; }
