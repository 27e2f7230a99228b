// A float-to-int cast out of range: the sanitizer build must stop here with a
// failure status, which proves that its findings fail the tests.
#include <cstdio>
#include <cstdlib>

int main(int argc, char**) {
    volatile float big = 3e9f * static_cast<float>(argc);
    int n = static_cast<int>(big);
    std::printf("%d\n", n);
    return 0;
}
