# One INTERFACE target carries the warnings, Qt's safety defines and the
# sanitizer flags; every library, executable and test links it.
add_library(zelvane_options INTERFACE)
target_compile_options(zelvane_options INTERFACE -Wall -Wextra -Wpedantic)
if(ZELVANE_WERROR)
  target_compile_options(zelvane_options INTERFACE -Werror)
endif()
target_compile_definitions(zelvane_options INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER)
if(ZELVANE_SANITIZE)
  target_compile_options(zelvane_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(zelvane_options INTERFACE -fsanitize=address,undefined)
endif()
