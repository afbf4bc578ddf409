// A hot kernel marked VEXLOR_AVX2_CLONES is built twice, for AVX2 and for
// the base instruction set, and the loader picks one for the machine. The
// race checker's runtime is not up yet when the loader picks a clone and
// crashes there, so its builds keep the base set alone.
//
// On an AVX2 machine the base-set clone therefore runs only in the race
// checker's build: the test suite run under it (tools/test.sh) is what
// covers that clone there, while the plain and ASan/UBSan runs cover the
// AVX2 one. Both clones are compiled from one source without fast-math or
// contraction, so they may use other instructions but compute the same values.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VEXLOR_AVX2_CLONES
#else
#define VEXLOR_AVX2_CLONES [[gnu::target_clones("avx2", "default")]]
#endif
