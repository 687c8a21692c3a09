// krcfg: reads and sets fields of KR.CFG.
int main() { return 0; }
