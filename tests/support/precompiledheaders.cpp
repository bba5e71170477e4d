// A source for the targets that make the tests' precompiled headers
// (tests/support/CMakeLists.txt): they compile the headers, nothing else.
