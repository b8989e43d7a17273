# The test programs of the Windows suite, run under Wine by the Linux build
# (tests/windows/CMakeLists.txt). Each: <program> <sources relative to tests/>.
# Files that need the Linux stand-in's own hooks (live global blocks and GDI objects, failing
# allocations, module load counts, the message wait limit) stay in the Linux suite only.
set(PICTAVO_WINDOWS_TEST_PROGRAMS pictavo-win-framework-tests pictavo-win-dib-tests pictavo-win-twain-tests
  pictavo-win-component-tests)
# Through a real manager (Wine's own TWAIN_32.DLL, the TWAIN Working Group's TWAINDSM.DLL), with the
# virtual scanner's .ds installed for it.
set(PICTAVO_REAL_MANAGER_TEST_PROGRAMS pictavo-win-real-manager-tests)
set(pictavo-win-real-manager-tests_SOURCES windows/real_manager_test.cpp)

set(pictavo-win-framework-tests_SOURCES
  framework/allocate_hwnd_test.cpp framework/bitmap_test.cpp framework/class_registry_test.cpp
  framework/component_ownership_test.cpp framework/dialogs_test.cpp framework/form_nesting_test.cpp
  framework/form_reader_test.cpp framework/form_test.cpp framework/form_writer_test.cpp
  framework/stream_test_classes.cpp framework/application_test.cpp)
set(pictavo-win-dib-tests_SOURCES dib/dib_colors_test.cpp dib/dib_default_table_test.cpp dib/dib_read_back_test.cpp
  dib/dib_to_bitmap_test.cpp)
set(pictavo-win-twain-tests_SOURCES
  twain/capability_properties_test.cpp twain/engine_fixture.cpp twain/explain_error_test.cpp
  twain/image_transfer_test.cpp twain/setting_tables_test.cpp twain/source_configuration_test.cpp
  twain/source_manager_test.cpp twain/transfer_faults_test.cpp twain/twain_state_test.cpp
  twain/memory_transfer_test.cpp twain/compressed_transfer_test.cpp protocol/record_layout_test.cpp)
# The component loads TWAINDSM.DLL first: the test manager beside the programs, forwarding to the fake.
set(pictavo-win-component-tests_SOURCES
  component/acquisition_outcome_test.cpp component/fault_injection_test.cpp component/form_file_test.cpp
  component/hook_chain_test.cpp
  component/operations_test.cpp component/source_faults_test.cpp)
