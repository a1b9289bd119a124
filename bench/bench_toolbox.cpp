// The raster toolbox against OpenCV's nearest operations, on the same
// rasters in the same program. Every pair BM_<Op>/<size> and
// BM_<Op>_OpenCV/<size> is summarised at the end as OpenCV time / ours.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "edgetriangle/imagelib/QelImageData.h"
#include "edgetriangle/toolbox/NeighbourhoodOps.h"
#include "edgetriangle/toolbox/PixelLogic.h"
#include "edgetriangle/toolbox/SobelSigned.h"
#include "edgetriangle/toolbox/Thinning.h"
#include "edgetriangle/toolbox/Thresholding.h"

#if EDGETRIANGLE_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>
#endif

namespace {

namespace tb = edgetriangle::toolbox;
using Raster = std::vector<unsigned char>;

// Fills a size x size raster with pseudo-random bytes, the low eight bits of each draw. The
// sequence of std::mt19937 is fixed by the standard, so the same seed gives the same pixels on
// both sides of a pair without sharing a buffer.
Raster Noise(int size, unsigned seed)
{
    std::mt19937 rng(seed);
    Raster r(static_cast<std::size_t>(size) * size);
    for (auto& p : r) p = static_cast<unsigned char>(rng() & 255);
    return r;
}

// Discs of 0/255, a few to a few hundred of them.
Raster Blobs(int size, unsigned seed)
{
    std::mt19937 rng(seed);
    Raster r(static_cast<std::size_t>(size) * size, 0);
    // The count and the largest radius grow with the raster: 2048 gives 256 discs with radii from
    // 2 to 60, and 104 gives 13 discs with radii from 2 to 11. Discs may overlap.
    const int count = size / 8;
    for (int k = 0; k < count; ++k) {
        const int cx = static_cast<int>(rng() % size), cy = static_cast<int>(rng() % size);
        const int radius = 2 + static_cast<int>(rng() % (size / 40 + 8));
        // A centre can lie near the border, so its square may leave the raster; the range test
        // must come before the write to keep the index valid.
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (x >= 0 && y >= 0 && x < size && y < size &&
                    (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    r[y * size + x] = 255;
    }
    return r;
}

// Draws one closed band of 255 whose thickness is 6 % of the size. For 104 the centre is 51.5 and
// the radii are 37.44 and 43.68, which leaves a margin to every border.
Raster Ring(int size)
{
    Raster r(static_cast<std::size_t>(size) * size, 0);
    const double c = (size - 1) / 2.0, outer = 0.42 * size, inner = 0.36 * size;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c);
            if (d <= outer && d >= inner) r[y * size + x] = 255;
        }
    return r;
}

// Builds the name that RatioReporter later pairs on, such as BM_Erode/104x104 and
// BM_Erode_OpenCV/104x104. The marker must stand directly before the first slash, so an op name
// must not contain a slash.
std::string Name(const char* op, bool opencv, int size)
{
    return std::string("BM_") + op + (opencv ? "_OpenCV/" : "/") + std::to_string(size) + "x" +
           std::to_string(size);
}

// Sets the throughput from the bytes touched per pixel, where streams counts one for each 8-bit
// raster read or written. Two streams at 2048 make 8388608 bytes per iteration. The cast comes
// first so that the whole product is computed in 64 bits.
void SetBytes(benchmark::State& state, int size, int streams)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size * size * streams);
}

using RawOp = int (*)(const unsigned char*, unsigned char*, int, int);
using LogicOp = int (*)(const unsigned char*, const unsigned char*, unsigned char*, int, int);

void RegisterOurs(int size)
{
    struct Neighbourhood {
        const char* name;
        RawOp op;
        bool binary;
    };
    for (const Neighbourhood n :
         {Neighbourhood{"Average", tb::Average, false}, Neighbourhood{"Erode", tb::Erode, true},
          Neighbourhood{"Dilate", tb::Dilate, true},
          Neighbourhood{"SobelEdge", tb::SobelEdge, false}}) {
        // The body runs only later, from RunSpecifiedBenchmarks, when n and size are gone, so it
        // has to capture by value. Rasters are built ahead of the loop and stay out of the timing.
        benchmark::RegisterBenchmark(Name(n.name, false, size).c_str(), [=](benchmark::State& s) {
            const Raster in = n.binary ? Blobs(size, 1) : Noise(size, 1);
            Raster out(in.size());
            for (auto _ : s) {
                n.op(in.data(), out.data(), size, size);
                // Makes the compiler treat the written pixels as observed, so it cannot drop or
                // postpone the stores of an iteration.
                benchmark::ClobberMemory();
            }
            SetBytes(s, size, 2);
        });
    }
    benchmark::RegisterBenchmark(
        Name("SobelSigned", false, size).c_str(), [=](benchmark::State& s) {
            const Raster noise = Noise(size, 1);
            CQelImageData in(size, size, QEL_DEPTH_8U, 1), out(size, size, QEL_DEPTH_16S, 1);
            // Copies row by row because the image places its rows GetWidthStep() bytes apart,
            // while the noise is packed at exactly size bytes per row.
            for (int y = 0; y < size; ++y)
                std::memcpy(in.GetImageBuffer() + y * in.GetWidthStep(), noise.data() + y * size,
                            size);
            for (auto _ : s) {
                tb::SobelSigned(&in, &out);
                benchmark::ClobberMemory();
            }
            // Three bytes per pixel: one read from the 8-bit input and two written to the 16-bit
            // output.
            SetBytes(s, size, 3);
        });
    struct Logic {
        const char* name;
        LogicOp op;
    };
    for (const Logic l :
         {Logic{"Or", tb::LogicOr}, Logic{"And", tb::LogicAnd}, Logic{"Xor", tb::LogicXor}}) {
        benchmark::RegisterBenchmark(Name(l.name, false, size).c_str(), [=](benchmark::State& s) {
            // Different seeds keep the operands distinct; with equal ones Xor would yield only
            // zeros, and Or and And a plain copy. RegisterPeer uses the same two seeds.
            const Raster a = Noise(size, 1), b = Noise(size, 2);
            Raster out(a.size());
            for (auto _ : s) {
                l.op(a.data(), b.data(), out.data(), size, size);
                benchmark::ClobberMemory();
            }
            SetBytes(s, size, 3);
        });
    }
    // In place; the result of one round is a valid input of the next and
    // takes the same time.
    benchmark::RegisterBenchmark(Name("Thresholding", false, size).c_str(),
                                 [=](benchmark::State& s) {
                                     Raster r = Noise(size, 1);
                                     for (auto _ : s) {
                                         tb::Thresholding(r.data(), size, size, 100);
                                         benchmark::ClobberMemory();
                                     }
                                     SetBytes(s, size, 2);
                                 });
    struct Thin {
        const char* name;
        bool ring;
    };
    for (const Thin t : {Thin{"ThinningRing", true}, Thin{"ThinningBlobs", false}}) {
        benchmark::RegisterBenchmark(Name(t.name, false, size).c_str(), [=](benchmark::State& s) {
            const Raster in = t.ring ? Ring(size) : Blobs(size, 3);
            Raster work(in.size());
            for (auto _ : s) {
                // The copy is timed too; OpenCV's thinning writes a new image.
                std::memcpy(work.data(), in.data(), in.size());
                // Works in place, so without the fresh copy above each later iteration would start
                // from an already thinned raster and time different work.
                tb::Thinning(work.data(), size, size);
                benchmark::ClobberMemory();
            }
        });
    }
}

#if EDGETRIANGLE_HAVE_OPENCV
// Wraps the raster in a cv::Mat header and clones it. The header does not own the pixels, and
// callers pass temporaries, so without the clone the result would point to freed memory. The
// const_cast is needed only because the constructor takes a mutable pointer.
cv::Mat ToMat(const Raster& r, int size)
{
    return cv::Mat(size, size, CV_8UC1, const_cast<unsigned char*>(r.data())).clone();
}

// Registers the OpenCV half of a pair on the rasters RegisterOurs uses: seed 1 for the first
// input, seed 2 for the second. The body gets every matrix and uses those it needs. It is called
// through a const copy, so its call operator must be const.
template <typename F>
void RegisterPeer(const char* name, int size, int streams, bool binary, F body)
{
    benchmark::RegisterBenchmark(Name(name, true, size).c_str(), [=](benchmark::State& s) {
        const cv::Mat in = ToMat(binary ? Blobs(size, 1) : Noise(size, 1), size);
        const cv::Mat second = ToMat(Noise(size, 2), size);
        // These live outside the loop, so OpenCV allocates a result on first use and reuses the
        // buffer while its size and type stay the same.
        cv::Mat out(size, size, CV_8UC1), gx, gy, ax, ay;
        for (auto _ : s) {
            body(in, second, out, gx, gy, ax, ay);
            benchmark::ClobberMemory();
        }
        SetBytes(s, size, streams);
    });
}

void RegisterOpenCv(int size)
{
    // Lambdas capture this by value; the copies share the reference-counted pixels, which keeps
    // them alive after this function returns.
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    using M = cv::Mat;
    RegisterPeer("Average", size, 2, false, [](const M& in, const M&, M& out, M&, M&, M&, M&) {
        cv::boxFilter(in, out, -1, cv::Size(3, 3));
    });
    RegisterPeer("Erode", size, 2, true, [kernel](const M& in, const M&, M& out, M&, M&, M&, M&) {
        cv::erode(in, out, kernel);
    });
    RegisterPeer("Dilate", size, 2, true, [kernel](const M& in, const M&, M& out, M&, M&, M&, M&) {
        cv::dilate(in, out, kernel);
    });
    RegisterPeer("SobelEdge", size, 2, false,
                 [](const M& in, const M&, M& out, M& gx, M& gy, M& ax, M& ay) {
                     // A 3 x 3 Sobel sum on 8-bit pixels reaches 1020 either way, hence the signed
                     // 16-bit results. Each is then halved, made absolute and saturated: -300
                     // becomes 150 and 1020 becomes 255. The final sum saturates at 255 too.
                     cv::Sobel(in, gx, CV_16S, 1, 0);
                     cv::Sobel(in, gy, CV_16S, 0, 1);
                     cv::convertScaleAbs(gx, ax, 0.5);
                     cv::convertScaleAbs(gy, ay, 0.5);
                     cv::add(ax, ay, out);
                 });
    {
        // Sums the three upper-left neighbours and subtracts the three lower-right ones. Flat
        // areas give 0 and the extremes are -765 and 765, so the result goes to a 16-bit matrix.
        const cv::Mat signedKernel = (cv::Mat_<float>(3, 3) << 1, 1, 0, 1, 0, -1, 0, -1, -1);
        RegisterPeer("SobelSigned", size, 3, false,
                     [signedKernel](const M& in, const M&, M&, M& gx, M&, M&, M&) {
                         cv::filter2D(in, gx, CV_16S, signedKernel);
                     });
    }
    RegisterPeer("Or", size, 3, false,
                 [](const M& a, const M& b, M& out, M&, M&, M&, M&) { cv::bitwise_or(a, b, out); });
    RegisterPeer("And", size, 3, false, [](const M& a, const M& b, M& out, M&, M&, M&, M&) {
        cv::bitwise_and(a, b, out);
    });
    RegisterPeer("Xor", size, 3, false, [](const M& a, const M& b, M& out, M&, M&, M&, M&) {
        cv::bitwise_xor(a, b, out);
    });
    benchmark::RegisterBenchmark(Name("Thresholding", true, size).c_str(),
                                 [=](benchmark::State& s) {
                                     cv::Mat r = ToMat(Noise(size, 1), size);
                                     for (auto _ : s) {
                                         // Source and destination are the same matrix, like the
                                         // in-place toolbox call. 101 becomes 255 and 100 becomes
                                         // 0, and later rounds leave the pixels as they are.
                                         cv::threshold(r, r, 100, 255, cv::THRESH_BINARY);
                                         benchmark::ClobberMemory();
                                     }
                                     SetBytes(s, size, 2);
                                 });
    struct Thin {
        const char* name;
        bool ring;
    };
    for (const Thin t : {Thin{"ThinningRing", true}, Thin{"ThinningBlobs", false}}) {
        benchmark::RegisterBenchmark(Name(t.name, true, size).c_str(), [=](benchmark::State& s) {
            const cv::Mat in = ToMat(t.ring ? Ring(size) : Blobs(size, 3), size);
            cv::Mat out;
            for (auto _ : s) {
                // The input is left unchanged, so each iteration starts from the same shapes
                // without a copy to restore them.
                cv::ximgproc::thinning(in, out);
                benchmark::ClobberMemory();
            }
        });
    }
}
#endif

// Collects the times and prints, per pair, OpenCV's time over ours.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Passes each batch on to the console output, then stores its times by name. Single runs
    // overwrite one another, so the last one stays; aggregates other than the median are ignored.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // The function name holds the registered name with its size but not suffixes such as a
            // repetition count, which would break the search for the peer.
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_Medians[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                m_Times[name] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // Merging waits until the end so that a median wins whatever order the runs and aggregates
        // arrived in.
        for (const auto& [name, time] : m_Medians) m_Times[name] = time;
        std::printf("\n%-32s %14s %14s %8s\n", "operation", "ours ns", "OpenCV ns", "ratio");
        for (const auto& [name, ours] : m_Times) {
            const std::size_t slash = name.find('/');
            if (name.find("_OpenCV") != std::string::npos || slash == std::string::npos) continue;
            // BM_Average/2048x2048 is split at its slash and looked up as
            // BM_Average_OpenCV/2048x2048. A benchmark whose peer was filtered out or not built
            // gets no row.
            const std::string peer = name.substr(0, slash) + "_OpenCV" + name.substr(slash);
            const auto it = m_Times.find(peer);
            if (it == m_Times.end()) continue;
            // A ratio above 1 means the toolbox was faster: 200 ns against 500 ns prints 2.50.
            std::printf("%-32s %14.1f %14.1f %8.2f\n", name.c_str(), ours, it->second,
                        it->second / ours);
        }
    }

private:
    std::map<std::string, double> m_Times;
    std::map<std::string, double> m_Medians;
};

}  // namespace

int main(int argc, char** argv)
{
#if EDGETRIANGLE_HAVE_OPENCV
    // Keeps OpenCV from spreading an operation over its thread pool, so its times are those of one
    // thread.
    cv::setNumThreads(1);
#endif
    for (int size : {2048, 104}) {
        RegisterOurs(size);
#if EDGETRIANGLE_HAVE_OPENCV
        RegisterOpenCv(size);
#endif
    }
    // Takes the library's own flags out of argv, so whatever remains is unknown and ends the
    // program before anything is timed.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
