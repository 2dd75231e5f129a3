// A stand-in for data\app.so: a library with the app's entry point and a version block.
extern "C" __declspec(dllexport) void korvane_app_main(int, const char* const*) {}
