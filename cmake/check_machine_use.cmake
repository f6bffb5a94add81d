# The rules of the layers that a compiler cannot see, checked on the built objects (cmake -P):
#
#   CHECK=includes  SOURCES=a|b|...   no source of common/ includes a header of the system: only
#                                     the C++ standard library and the suite's own headers
#   CHECK=calls     OBJECTS=a|b|...   the objects of common/ call nothing of the machine: no
#                                     function of the C library but the pure ones below, nothing of
#                                     the standard library that reaches the machine (clocks, files,
#                                     threads, the environment), nothing of the suite outside them
#   CHECK=files     OBJECTS=a|b|...   no object of platform/ but the file system's opens, renames,
#                                     syncs or removes a file itself
#                   ALLOWED=name.o    (the file system's object)
#
# The objects are read with nm, so that a call is found however it is spelt in the source: through
# a macro, an alias or a using-declaration.

cmake_minimum_required(VERSION 3.20)

string(REPLACE "|" ";" sources "${SOURCES}")
string(REPLACE "|" ";" objects "${OBJECTS}")
set(failures "")

# The headers of the C++ standard library (C++20), the C library's among them in their <cname>
# form; <csignal> only for sig_atomic_t, <cerrno> for errno's names.
set(standard_headers
    algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono cinttypes
    climits clocale cmath codecvt compare complex concepts condition_variable coroutine csetjmp csignal cstdarg
    cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque exception execution expected
    filesystem format forward_list fstream functional future initializer_list iomanip ios iosfwd iostream
    istream iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional
    ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location span
    sstream stack stdexcept stop_token streambuf string string_view syncstream system_error thread tuple
    type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector version)

if(CHECK STREQUAL "includes")
  foreach(source ${sources})
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]*)>.*" "\\1" header "${line}")
      if(NOT header IN_LIST standard_headers)
        list(APPEND failures "${source}: includes <${header}>, a header of the system")
      endif()
    endforeach()
  endforeach()
elseif(CHECK STREQUAL "calls" OR CHECK STREQUAL "files")
  find_program(NM nm REQUIRED)
  # What the objects define among themselves (a call from one to another is no call out).
  set(defined "")
  if(CHECK STREQUAL "calls")
    execute_process(COMMAND ${NM} --defined-only --format=just-symbols ${objects} OUTPUT_VARIABLE out
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" defined "${out}")
  endif()
  foreach(object ${objects})
    get_filename_component(name "${object}" NAME)
    if(CHECK STREQUAL "files" AND name STREQUAL ALLOWED)
      continue()
    endif()
    execute_process(COMMAND ${NM} --undefined-only --format=just-symbols "${object}" OUTPUT_VARIABLE out
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REPLACE "\n" ";" symbols "${out}")
    foreach(symbol ${symbols})
      if(symbol STREQUAL "")
        continue()
      endif()
      if(CHECK STREQUAL "files")
        # Opening, making, renaming, syncing or removing a file by the C library or the
        # standard library (fortified and large-file spellings included).
        if(symbol MATCHES "^(__)?(open|open64|openat|openat64|creat|creat64|fopen|fopen64|freopen|freopen64|rename|renameat|renameat2|fsync|fdatasync|syncfs|sync|sync_file_range|unlink|unlinkat|remove|rmdir|mkdir|mkdirat|mkfifo|mknod|link|linkat|symlink|symlinkat|memfd_create|mkstemp|mkstemp64|mkostemp|mkostemps|mkstemps|tmpfile|tmpfile64|truncate|truncate64)(_2|_chk)?$"
           OR symbol MATCHES "^_ZNSt10filesystem" OR symbol MATCHES "basic_filebuf")
          list(APPEND failures "${name}: calls ${symbol}, an operation on files outside the file system")
        endif()
        continue()
      endif()
      if(symbol IN_LIST defined)
        continue()
      endif()
      # The suite's own functions elsewhere: common/ reaches the platform only through its seams.
      if(symbol MATCHES "^_ZNK?3kiv")
        list(APPEND failures "${name}: calls ${symbol}, outside common/")
        continue()
      endif()
      # The standard library, but what in it reaches the machine: the clocks, the files and
      # streams of the machine, threads and sleeping, the device of random numbers.
      if(symbol MATCHES "^_Z")
        if(symbol MATCHES "chrono.*(steady_clock|system_clock|high_resolution_clock)3now"
           OR symbol MATCHES "_ZNSt10filesystem" OR symbol MATCHES "basic_(i|o)?fstream|basic_filebuf"
           OR symbol MATCHES "random_device" OR symbol MATCHES "this_thread|6thread" OR symbol MATCHES "_ZSt(4cout|4cerr|4clog|3cin)")
          list(APPEND failures "${name}: calls ${symbol}, which reaches the machine")
        endif()
        continue()
      endif()
      # The C library: only what computes and nothing of the machine (no file, clock, process,
      # environment or signal), and what the compiler, its run-time and the sanitizers call.
      if(symbol MATCHES "^(mem(cpy|move|set|cmp|chr|rchr)|str(len|nlen|cmp|ncmp|chr|rchr|str|error|tol|toll|toul|toull|tod|tof)|to(lower|upper)|is(alpha|digit|space|upper|lower|alnum|print|xdigit)|(nearbyint|floor|ceil|round|lround|llround|trunc|rint|lrint|fabs|sqrt|pow|fmod|modf|frexp|ldexp|log|log10|exp)f?|abort|__errno_location|__assert_fail|__stack_chk_fail|__cxa_.*|__gxx_personality_v0|_Unwind_Resume|__dynamic_cast|__dso_handle|_GLOBAL_OFFSET_TABLE_|__libc_single_threaded|__(asan|ubsan|lsan|sanitizer|msan|tsan)_.*|__sancov_.*|__start___sancov.*|__stop___sancov.*|_ZTV.*|_ZTI.*|_ZTS.*|pthread_once|__pthread_key_create|__popcountdi2)$")
        continue()
      endif()
      list(APPEND failures "${name}: calls ${symbol}, a function of the machine")
    endforeach()
  endforeach()
else()
  message(FATAL_ERROR "CHECK=includes, calls or files")
endif()

if(failures)
  list(REMOVE_DUPLICATES failures)
  string(REPLACE ";" "\n  " report "${failures}")
  message(FATAL_ERROR "The layers' rules are broken:\n  ${report}")
endif()
