// The first library of the reader plugin, which the second one needs loaded:
// here it only has to exist.

extern "C" __attribute__((visibility("default"))) int FakeIZZIX_Present() { return 1; }
