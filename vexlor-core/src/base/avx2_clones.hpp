// A hot kernel marked VEXLOR_AVX2_CLONES is built twice, for AVX2 and for
// the base instruction set, and the loader picks one for the machine. The
// race checker's runtime is not up yet when the loader picks a clone and
// crashes there, so its builds keep the base set alone.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VEXLOR_AVX2_CLONES
#else
#define VEXLOR_AVX2_CLONES [[gnu::target_clones("avx2", "default")]]
#endif
