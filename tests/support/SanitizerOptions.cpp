// Address sanitizer options built into every program of the sanitizer
// build (tests, the program the whole-program test drives, tools).
//
// LeakSanitizer scans each thread's dynamic TLS blocks (those of libraries
// loaded with dlopen, such as Mesa's OpenGL driver) as roots. The runtime
// that comes with g++ 12 finds a block's bounds by guessing an allocator
// header in front of it whenever the block starts 16 bytes into a page;
// glibc allocates these blocks with plain malloc, so when the heap happens
// to put one there the guess reads garbage bounds, and the leak check's
// tracer crashes at exit ("Tracer caught signal 11", after "DTLS 16 at
// 0x...10a2-0x...") although the test passed. Under load it happened in
// most runs of a test that makes a GL context on the main thread.
// Not intercepting __tls_get_addr leaves those blocks out of the roots:
// fewer roots can only add leak reports, never hide one.
//
// An allocation the machine cannot give returns null, as it does without
// the sanitizer, instead of ending the program: the program answers it
// with a message naming what it could not have (an image buffer of
// terabytes, say), and that answer is tested.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0:allocator_may_return_null=1"; }
