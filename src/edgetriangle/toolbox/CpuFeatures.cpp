#include "edgetriangle/toolbox/RasterKernels.h"

namespace edgetriangle::toolbox::detail {

#if defined(__x86_64__)
bool HasAvx2() noexcept
{
    __builtin_cpu_init();  // may run before the runtime's own constructors
    return __builtin_cpu_supports("avx2");
}
#endif

}  // namespace edgetriangle::toolbox::detail
