// A library with one function, loaded by name in the loader test.
extern "C" int tarvo_test_add(int a, int b) { return a + b; }
