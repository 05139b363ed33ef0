// The unit that makes the test programs' shared precompiled header
// (kvorix_test_precompiled_header in KvorixTargets.cmake); it has no code.
