# Helpers of the scripts that carry files in the program as byte arrays.

# Sets <out_hex> to the file's bytes as C initialisers ("0x1f,"), sixteen a
# line, and <out_count> to their number.
function(tavren_hex_bytes path out_hex out_count)
  file(READ ${path} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR bytes "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  set(sixteen "0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,")
  string(REGEX REPLACE "(${sixteen})" "\\1\n" hex "${hex}")
  set(${out_hex} "${hex}" PARENT_SCOPE)
  set(${out_count} ${bytes} PARENT_SCOPE)
endfunction()

# Rewrite only on change, so that dependants are not rebuilt needlessly.
function(write_if_changed path text)
  set(old "")
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${path} "${text}")
  endif()
endfunction()
