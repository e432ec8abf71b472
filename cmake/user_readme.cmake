# Makes the user's README that the package installs from the developer's
# README.md: the introduction, the guide, the desktop behaviour, zofrin-cli
# and the license, without the build steps.
# Usage: cmake -DSOURCE=README.md -DOUTPUT=... -DVERSION=... -DAPP_ID=... -P user_readme.cmake
file(READ "${SOURCE}" text)

# The text from the heading `start` to the next heading of its level.
function(section start out)
  string(FIND "${text}" "${start}" begin)
  if(begin LESS 0)
    message(FATAL_ERROR "README.md has no \"${start}\"")
  endif()
  string(SUBSTRING "${text}" ${begin} -1 rest)
  string(LENGTH "${start}" skip)
  string(SUBSTRING "${rest}" ${skip} -1 after)
  string(FIND "${after}" "\n## " end)
  if(end GREATER_EQUAL 0)
    math(EXPR end "${end} + ${skip} + 1")
    string(SUBSTRING "${rest}" 0 ${end} rest)
  endif()
  set(${out} "${rest}" PARENT_SCOPE)
endfunction()

string(FIND "${text}" "<!-- guide:" guide_begin)
string(FIND "${text}" "<!-- end of guide -->" guide_end)
if(guide_begin LESS 0 OR guide_end LESS 0)
  message(FATAL_ERROR "README.md lacks the guide's marks")
endif()
string(SUBSTRING "${text}" 0 ${guide_begin} intro)
string(FIND "${intro}" "\n\n`zofrin` is the desktop program" intro_end)
if(intro_end GREATER_EQUAL 0)
  string(SUBSTRING "${intro}" 0 ${intro_end} intro)
endif()
math(EXPR guide_length "${guide_end} - ${guide_begin}")
string(SUBSTRING "${text}" ${guide_begin} ${guide_length} guide)
string(REGEX REPLACE "^<!--[^\n]*-->\n" "" guide "${guide}")
section("## On the desktop" desktop)
section("## zofrin-cli" cli)
section("## License" license)
string(REPLACE "[LICENSE](LICENSE)" "/usr/share/doc/zofrin/copyright" license "${license}")

file(WRITE "${OUTPUT}" "${intro}

This is Zofrin ${VERSION}; the desktop knows it by the application id `${APP_ID}`.
The manual pages `zofrin(1)` and `zofrin-cli(1)` tell the same in short.

${guide}
${desktop}${cli}${license}")
