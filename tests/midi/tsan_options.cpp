// Under ThreadSanitizer, the MIDI tests load the suppressions beside this file; a
// TSAN_OPTIONS given in the environment is applied on top.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() {
  return "suppressions=" CORVANEL_SOURCE_DIR "/tests/midi/tsan.supp";
}
#endif
