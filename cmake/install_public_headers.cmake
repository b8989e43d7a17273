# The installed headers: the public API only, under include/pictavo/. A consumer includes
# <pictavo/component/pictavo.h>; a source author <pictavo/dsm/source_interface.h>.
#
# The public headers are the entry headers below and every project header they include, found
# when installing, so that no internal header is installed and none that is needed is missing.
# Inside the tree the headers include each other from the top of the tree ("twain/twain.h");
# installed, they say "pictavo/twain/twain.h", so that only the folder pictavo/ is on a
# consumer's include path, not generic names such as twain/ or platform/.
set(PICTAVO_PUBLIC_HEADERS
  component/pictavo.h          # the component, and through it the engine and the records
  component/pictavo_settings.h # the settings' descriptors, for programs that offer every setting
  platform/framework/vcl.h     # the framework an application builds its forms with
  dsm/source_interface.h)      # what a data source module for our manager implements
install(CODE "
  set(PICTAVO_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
  set(PICTAVO_HEADER_ENTRIES \"${PICTAVO_PUBLIC_HEADERS}\")
  set(PICTAVO_HEADER_DESTINATION \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_INCLUDEDIR}/pictavo\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/copy_public_headers.cmake\")")
