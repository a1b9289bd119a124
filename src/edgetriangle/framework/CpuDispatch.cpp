#include "edgetriangle/framework/CpuDispatch.h"

namespace edgetriangle::framework {

bool HasAvx2() noexcept
{
#if defined(__x86_64__)
    __builtin_cpu_init();  // may run before the runtime's own constructors
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace edgetriangle::framework
