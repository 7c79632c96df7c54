# CPack: one .deb on Linux; a zip and an NSIS installer on Windows. The
# components let the installer offer each program on its own (their names
# become NSIS variables: letters, digits and underscores only).

set(CPACK_PACKAGE_NAME quav-download-tool)
set(CPACK_PACKAGE_VENDOR "The QUAV Download Tool developers")
set(CPACK_PACKAGE_CONTACT "The QUAV Download Tool developers <developers@quavproject.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Send firmware, files and fonts to KORVA and QUAV label printers")
set(CPACK_PACKAGE_DESCRIPTION
    "Sends firmware images, DL-mode firmware, raw binary files, installed TrueType fonts and two set-up commands to KORVA and QUAV label printers over USB, the parallel port, a serial port or the network (raw TCP, port 9100), and proves byte for byte what it sent. A desktop tool, the quav command line and the quav-printer-sim test printer.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "QUAV Download Tool")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

# --- Linux: one .deb -----------------------------------------------------
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Sends firmware images, DL-mode firmware, raw binary files, installed\n"
  "TrueType fonts and two set-up commands to KORVA and QUAV label printers\n"
  "over USB, the parallel port, a serial port or the network (raw printing\n"
  "on a TCP port such as 9100), and proves byte for byte what it sent.\n"
  ".\n"
  "The package holds the desktop tool (quav-download-tool), the quav command\n"
  "line for scripts and the quav-printer-sim test printer.")

# --- Windows: the zip and the installer -----------------------------------
# A 64-bit installer: the 32-bit one cannot run where only 64-bit Windows
# programs can (Wine as Debian packages it, for one).
# CPack writes no Target line of its own; the compressor line comes first.
set(CPACK_NSIS_COMPRESSOR "lzma\nTarget amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "QUAV Download Tool")
set(CPACK_NSIS_DISPLAY_NAME "QUAV Download Tool ${PROJECT_VERSION}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "QUAV Download Tool")
if(TARGET quav-download-tool)
  set(CPACK_PACKAGE_EXECUTABLES quav-download-tool "QUAV Download Tool")
endif()

if(WIN32)
  set(CPACK_GENERATOR "ZIP;NSIS")
else()
  set(CPACK_GENERATOR DEB)
endif()

include(CPack)

cpack_add_component(quav DISPLAY_NAME "Command line (quav)"
  DESCRIPTION "quav: send firmware, files, fonts and set-up commands from scripts and terminals")
cpack_add_component(printer_sim DISPLAY_NAME "Test printer (quav-printer-sim)"
  DESCRIPTION "quav-printer-sim: checks what the tool sends, byte for byte")
if(TARGET quav-download-tool)
  cpack_add_component(desktop_tool DISPLAY_NAME "Desktop tool"
    DESCRIPTION "quav-download-tool: the window")
endif()
