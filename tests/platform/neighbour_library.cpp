// A library that lies beside the test program, where the loader does not search by itself.
extern "C" int Twice(int value) { return 2 * value; }
