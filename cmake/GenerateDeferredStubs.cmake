# Makes the stubs of one deferred library group (see
# OrvaneDeferredLibraries.cmake): cmake -DPARAMS=<file> -P this script.
#
# The stubs cover every function that the archives leave undefined and one
# of the libraries defines; each becomes an x86-64 stub that jumps through
# its slot (the group's binder until the group is loaded). Both outputs are
# rewritten only when their text changes.

include(${PARAMS})

function(run_tool out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text ERROR_VARIABLE problem RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command} failed: ${problem}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(write_if_changed file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

# The callers' undefined symbols, as a set of variables.
run_tool(undefined ${NM} --undefined-only -P ${ARCHIVES})
string(REGEX MATCHALL "[^\n]+" lines "${undefined}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+) U")
    set("wanted_${CMAKE_MATCH_1}" TRUE)
  endif()
endforeach()

# The libraries' functions among them; a name defined by two libraries is
# taken from the first.
set(sonames)
set(symbols)
set(library_index 0)
foreach(library IN LISTS LIBRARIES)
  run_tool(dynamic ${READELF} -d ${library})
  if(NOT dynamic MATCHES "Library soname: \\[([^]\n]+)\\]")
    message(FATAL_ERROR "${library} has no soname to load it by")
  endif()
  set(soname ${CMAKE_MATCH_1})
  run_tool(defined ${NM} -D --defined-only -P ${library})
  string(REGEX MATCHALL "[^\n]+" lines "${defined}")
  set(used FALSE)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^ @]+)[^ ]* ([A-Za-z]) ")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
    set(type ${CMAKE_MATCH_2})
    if(NOT DEFINED "wanted_${name}" OR DEFINED "library_of_${name}")
      continue()
    endif()
    if(NOT type MATCHES "^[TWi]$")
      message(FATAL_ERROR "${name} is data in ${soname}: only functions can be deferred")
    endif()
    set("library_of_${name}" ${library_index})
    list(APPEND symbols ${name})
    set(used TRUE)
  endforeach()
  if(used)
    list(APPEND sonames ${soname})
    math(EXPR library_index "${library_index} + 1")
  endif()
endforeach()
list(SORT symbols)
list(LENGTH symbols count)

set(prefix orv_deferred_${GROUP})
set(bind ${prefix}_bind)
set(slots ${prefix}_slots)
set(group ${prefix}_group)

# The binder keeps every register that can carry an argument (the vector
# registers for floating-point and variadic calls, %al for the latter),
# lets the group load, then jumps on through the slot of the stub that
# called it: the stub left its index in %r11.
set(asm "# Made by the build (cmake/GenerateDeferredStubs.cmake): the stubs of the
# deferred library group ${GROUP}.

        .text
        .p2align 4
        .type   ${bind}, @function
${bind}:
        pushq   %rbp
        movq    %rsp, %rbp
        subq    $192, %rsp
        movq    %rdi, 0(%rsp)
        movq    %rsi, 8(%rsp)
        movq    %rdx, 16(%rsp)
        movq    %rcx, 24(%rsp)
        movq    %r8, 32(%rsp)
        movq    %r9, 40(%rsp)
        movq    %rax, 48(%rsp)
        movq    %r11, 56(%rsp)
        movaps  %xmm0, 64(%rsp)
        movaps  %xmm1, 80(%rsp)
        movaps  %xmm2, 96(%rsp)
        movaps  %xmm3, 112(%rsp)
        movaps  %xmm4, 128(%rsp)
        movaps  %xmm5, 144(%rsp)
        movaps  %xmm6, 160(%rsp)
        movaps  %xmm7, 176(%rsp)
        leaq    ${group}(%rip), %rdi
        call    orv_bind_deferred_group
        movq    0(%rsp), %rdi
        movq    8(%rsp), %rsi
        movq    16(%rsp), %rdx
        movq    24(%rsp), %rcx
        movq    32(%rsp), %r8
        movq    40(%rsp), %r9
        movq    48(%rsp), %rax
        movq    56(%rsp), %r11
        movaps  64(%rsp), %xmm0
        movaps  80(%rsp), %xmm1
        movaps  96(%rsp), %xmm2
        movaps  112(%rsp), %xmm3
        movaps  128(%rsp), %xmm4
        movaps  144(%rsp), %xmm5
        movaps  160(%rsp), %xmm6
        movaps  176(%rsp), %xmm7
        movq    %rbp, %rsp
        popq    %rbp
        leaq    ${slots}(%rip), %r10
        jmp     *(%r10,%r11,8)
        .size   ${bind}, .-${bind}
        .hidden ${group}
        .hidden orv_bind_deferred_group
")
set(index 0)
foreach(name IN LISTS symbols)
  math(EXPR offset "${index} * 8")
  string(APPEND asm "
        .p2align 4
        .globl  ${name}
        .hidden ${name}
        .type   ${name}, @function
${name}:
        movl    $${index}, %r11d
        jmp     *${slots}+${offset}(%rip)
        .size   ${name}, .-${name}
")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND asm "
        .data
        .p2align 3
        .globl  ${slots}
        .hidden ${slots}
        .type   ${slots}, @object
${slots}:
")
if(count GREATER 0)
  string(APPEND asm "        .rept   ${count}
        .quad   ${bind}
        .endr
")
endif()
string(APPEND asm "        .size   ${slots}, .-${slots}

        .section .note.GNU-stack,\"\",@progbits
")

set(cpp "// Made by the build (cmake/GenerateDeferredStubs.cmake): the deferred
// library group ${GROUP}, whose stubs are in ${GROUP}Stubs.S.

#include \"platform/DeferredLibraries.h\"

#include <array>

extern \"C\" void* ${slots}[];

namespace {

constexpr std::array<const char*, ${library_index}> kLibraries{
")
foreach(soname IN LISTS sonames)
  string(APPEND cpp "    \"${soname}\",\n")
endforeach()
string(APPEND cpp "};

constexpr std::array<platform::DeferredSymbol, ${count}> kSymbols{{
")
foreach(name IN LISTS symbols)
  string(APPEND cpp "    {\"${name}\", ${library_of_${name}}},\n")
endforeach()
string(APPEND cpp "}};

} // namespace

extern \"C\" {
platform::DeferredLibraryGroup ${group}(\"${PURPOSE}\", kLibraries, kSymbols, ${slots});
}

namespace {

const bool kRegistered = platform::registerDeferredLibraries(${group});

} // namespace
")

write_if_changed(${OUT_STUBS} "${asm}")
write_if_changed(${OUT_TABLE} "${cpp}")
