# Makes the glyph source from the two console fonts:
#   cmake -DFONTGEN=<ormen_fontgen> -DFONT16=<8x16 .psf[.gz]> -DFONT8=<8x8 .psf[.gz]>
#         -DWORK=<scratch folder> -DOUTPUT=<glyphs.cpp> [-DRUNNER=<program>] -P fontgen.cmake
# RUNNER runs the converter where it is no native program (node, for the
# browser build's); its arguments are separated by :: instead of ;.
# Gzipped fonts are unpacked into WORK first; any missing file or failed step
# stops the build with a message.

foreach(var FONTGEN FONT16 FONT8 WORK OUTPUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "fontgen.cmake: ${var} is not set")
  endif()
endforeach()

file(MAKE_DIRECTORY "${WORK}")

# Sets ${out_var} to a plain PSF file for `font`, unpacking it when gzipped.
function(plain_font font out_var)
  if(NOT EXISTS "${font}")
    message(FATAL_ERROR "Console font ${font} is missing. Install Debian's console-setup-linux "
                        "package, or point ORMEN_FONT_16 / ORMEN_FONT_8 at PSF fonts.")
  endif()
  if(font MATCHES "\\.gz$")
    get_filename_component(name "${font}" NAME)
    string(REGEX REPLACE "\\.gz$" "" name "${name}")
    set(plain "${WORK}/${name}")
    execute_process(
      COMMAND gzip -dc "${font}"
      OUTPUT_FILE "${plain}"
      RESULT_VARIABLE status
      ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      file(REMOVE "${plain}")
      message(FATAL_ERROR "Cannot unpack console font ${font}: ${status} ${error}")
    endif()
    set(${out_var} "${plain}" PARENT_SCOPE)
  else()
    set(${out_var} "${font}" PARENT_SCOPE)
  endif()
endfunction()

plain_font("${FONT16}" font16)
plain_font("${FONT8}" font8)

string(REPLACE "::" ";" runner "${RUNNER}")
# Write beside the output first, so a failed run leaves no half-made source.
set(partial "${OUTPUT}.partial")
execute_process(
  COMMAND ${runner} "${FONTGEN}" "${font16}" "${font8}" "${partial}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${partial}")
  message(FATAL_ERROR "ormen_fontgen failed (${status}) on ${FONT16} and ${FONT8}")
endif()
file(RENAME "${partial}" "${OUTPUT}")
