// Sanitizer defaults of the pdfview tests. Qt 5.15 sometimes leaves its D-Bus manager thread
// (and an event posted to it) behind when a program ends right after bus traffic; only a
// full unwind shows the thread's constructor, so these tests unwind fully on allocation.
extern "C" {
const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
const char *__lsan_default_suppressions()
{
    return "leak:QDaemonThread::QDaemonThread\n";
}
}
