// libvips opening and saving pictures in one process, for bench/compare_tools.sh:
// the best time of a number of runs, in milliseconds, on standard output.
//
//   vips_files open FILE RUNS        decode FILE into memory, every pixel
//   vips_files save IN OUT RUNS      write IN (read into memory first) to OUT,
//                                    which may carry options: out.jpg[Q=80]
//
// The operation cache is off, so every run decodes or encodes again.
// VIPS_CONCURRENCY sets the thread count, as for the vips program.
#include <vips/vips.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "vips_files: %s: %s\n", what, vips_error_buffer());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (VIPS_INIT(argv[0])) return fail("start");
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: vips_files open FILE RUNS | save IN OUT RUNS\n");
        return 2;
    }
    vips_cache_set_max(0);
    const bool save = std::strcmp(argv[1], "save") == 0;
    const int runs = std::atoi(argv[argc - 1]);
    VipsImage* pixels = nullptr;
    if (save) {
        VipsImage* in = vips_image_new_from_file(argv[2], nullptr);
        if (!in || !(pixels = vips_image_copy_memory(in))) return fail(argv[2]);
        g_object_unref(in);
    }
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (save) {
            if (vips_image_write_to_file(pixels, argv[3], nullptr)) return fail(argv[3]);
        } else {
            VipsImage* img = vips_image_new_from_file(argv[2], "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
            size_t bytes = 0;
            void* mem = img ? vips_image_write_to_memory(img, &bytes) : nullptr;
            if (!mem) return fail(argv[2]);
            g_free(mem);
            g_object_unref(img);
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (ms < best) best = ms;
    }
    if (pixels) g_object_unref(pixels);
    std::printf("%.3f\n", best);
    vips_shutdown();
    return 0;
}
