# pictavo-designer from the command line, as a user runs it: each case checks the exit code and
# what the program says.
set(PICTAVO_DESIGNER_WORK ${CMAKE_CURRENT_BINARY_DIR}/designer-cli)
file(MAKE_DIRECTORY ${PICTAVO_DESIGNER_WORK})

# pictavo_designer_test(NAME EXIT REGEX ARGS... [FORBID REGEX] [WRITES FILE SAME_AS FILE] [PNG FILE])
function(pictavo_designer_test name exit_code regex)
  cmake_parse_arguments(PARSE_ARGV 3 T "" "FORBID;WRITES;SAME_AS;PNG" "ARGS")
  string(REPLACE ";" "|" args "${T_ARGS}")
  add_test(NAME pictavo-designer-${name}
    COMMAND ${CMAKE_COMMAND} -DDESIGNER=$<TARGET_FILE:pictavo-designer> "-DARGS=${args}"
      -DEXPECTED_EXIT=${exit_code} "-DEXPECTED_OUTPUT=${regex}" "-DFORBIDDEN_OUTPUT=${T_FORBID}"
      "-DOUTPUT_FILE=${T_WRITES}" "-DSAME_AS=${T_SAME_AS}" "-DPNG_FILE=${T_PNG}"
      -P ${CMAKE_CURRENT_SOURCE_DIR}/run_designer.cmake)
endfunction()

pictavo_designer_test(palette 0 "Page Vardel\n  TPictavo  glyph 24 x 24, 8 bits, 256 colours\n" ARGS palette)
pictavo_designer_test(info-design-time 0
  "Description: Vardel's TPictavo component \\(design-time\\)\nKind: design-time only\nRequires: vcl\nContains: Pictavo, DPictavo, PDPictavo\nFile version: 1.0.0.0\nProduct version: 1.0.0.0\nLanguage: 410, code page 1252"
  ARGS info)
pictavo_designer_test(info-run-time 0
  "Description: Vardel's TPictavo component \\(run-time\\)\nKind: run-time only\nRequires: vcl\nContains: PPictavo, Pictavo\n"
  ARGS --package $<TARGET_FILE:PPictavo> info)
pictavo_designer_test(refuses-run-time-package 1 "PPictavo is a run-time only package"
  ARGS --package $<TARGET_FILE:PPictavo> palette)
pictavo_designer_test(package-not-found 1 "Package ${PICTAVO_DESIGNER_WORK}/libNoSuchPackage.so not found"
  ARGS --package ${PICTAVO_DESIGNER_WORK}/libNoSuchPackage.so palette)
pictavo_designer_test(verbs 0 "Pictavo1: TPictavoEditor\n  0: TPictavo version 2.10\n  1: Written by Vardel"
  ARGS verbs TPictavo)
pictavo_designer_test(unknown-class 1 "Class TScanner is not on the palette" ARGS verbs TScanner)
pictavo_designer_test(unknown-property 1 "TPictavo has no published property Gamma"
  ARGS properties TPictavo Gamma=3)
pictavo_designer_test(refused-value 1 "Error: Invalid BitDepth value.\n.*BitDepth refused bdUnknown"
  ARGS properties TPictavo BitDepth=bdUnknown)
pictavo_designer_test(bad-integer 1 "'many' is not an integer value" ARGS properties TPictavo XFerCount=many)
pictavo_designer_test(integer-out-of-range 1 "40000 is not within -32768..32767"
  ARGS properties TPictavo XFerCount=40000)
pictavo_designer_test(properties 0 "BitDepth = bd8\nFastUI = False\n.*XFerCount = -1\nXFerMech = xfDefault\nXRes = 600"
  ARGS properties TPictavo BitDepth=bd8 FastUI=false XFerCount=-1 XRes=600)
pictavo_designer_test(form 0
  "object Form1: TForm\n  object Pictavo1: TPictavo\n(    [A-Za-z]+ = '[A-Za-z]+'\n)*    PixelType = ptGray\n    XRes = 300\n  end\nend\n"
  FORBID "BitDepth|FastUI|Indicators|LightPath|orientation|PixelFlavor|Units|XFerCount|YRes|BDReduction"
  ARGS form TPictavo XRes=300 PixelType=ptGray)
pictavo_designer_test(glyph-bmp 0 "Wrote .*TPICTAVO.bmp: glyph 24 x 24, 8 bits, 256 colours"
  WRITES ${PICTAVO_DESIGNER_WORK}/TPICTAVO.bmp SAME_AS ${CMAKE_SOURCE_DIR}/packages/resources/TPICTAVO.bmp
  ARGS glyph TPictavo ${PICTAVO_DESIGNER_WORK}/TPICTAVO.bmp)
pictavo_designer_test(glyph-png 0 "Wrote .*TPICTAVO.png" PNG ${PICTAVO_DESIGNER_WORK}/TPICTAVO.png
  ARGS glyph TPictavo ${PICTAVO_DESIGNER_WORK}/TPICTAVO.png)
pictavo_designer_test(no-command 2 "no command given" ARGS)
pictavo_designer_test(option-without-file 2 "--package needs a file name" ARGS palette --package)
