# CPack: two .debs on Linux, a zip and an NSIS installer on Windows. The
# components let the installer offer each program on its own (their names
# become NSIS variables: letters, digits and underscores only); on Linux they
# are gathered into the two packages.

set(CPACK_PACKAGE_NAME quav-download-tool)
set(CPACK_PACKAGE_VENDOR "${QUAV_VENDOR}")
set(CPACK_PACKAGE_CONTACT "The QUAV Download Tool developers <developers@quavproject.org>")
set(CPACK_PACKAGE_DESCRIPTION
    "Sends firmware images, DL-mode firmware, raw binary files, installed TrueType fonts and two set-up commands to KORVA and QUAV label printers over USB, the parallel port, a serial port or the network (raw TCP, port 9100), and proves byte for byte what it sent. A desktop tool, the quav command line and the quav-printer-sim test printer.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "QUAV Download Tool")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

# --- Linux: two .debs from one source --------------------------------------
# quav: the command line, the test printer and all a host without a screen
# needs (an Ansible-managed one); quav-download-tool: the desktop tool, on top
# of quav of the same version. Each component group is one package. Before
# 1.6 a single package quav-download-tool held everything: quav takes its
# files over from it (Replaces) and cannot stand beside it (Breaks).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE quav-download-tool)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(quav_deb_description_intro
  "Sends firmware images, DL-mode firmware, raw binary files, installed\n"
  "TrueType fonts and two set-up commands to KORVA and QUAV label printers\n"
  "over USB, the parallel port, a serial port or the network (raw printing\n"
  "on a TCP port such as 9100), and proves byte for byte what it sent.\n"
  ".\n")

set(CPACK_DEBIAN_HEADLESS_PACKAGE_NAME quav)
set(CPACK_DEBIAN_HEADLESS_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_HEADLESS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_HEADLESS_PACKAGE_SHLIBDEPS ON)
# libcrypto and fontconfig are loaded when first needed, so shlibdeps cannot
# see them in the programs; what it finds comes after these.
set(CPACK_DEBIAN_HEADLESS_PACKAGE_DEPENDS "libssl3 (>= 3.0.0), libfontconfig1 (>= 2.12.6)")
set(CPACK_DEBIAN_HEADLESS_PACKAGE_BREAKS "quav-download-tool (<< ${PROJECT_VERSION})")
set(CPACK_DEBIAN_HEADLESS_PACKAGE_REPLACES "quav-download-tool (<< ${PROJECT_VERSION})")
# quav discover loads the DNS-SD client when it first browses, so shlibdeps
# cannot see it, and every send works without it. Only suggested here: apt
# follows the client's own recommendation to the system bus, which a host
# without a screen must not be given. The desktop recommends both.
# The Ansible collection quav.printers comes along for hosts that run Ansible.
set(CPACK_DEBIAN_HEADLESS_PACKAGE_SUGGESTS "libavahi-client3, avahi-daemon, ansible-core")
string(CONCAT CPACK_DEBIAN_HEADLESS_DESCRIPTION
  "Send firmware, files and fonts to KORVA and QUAV label printers\n"
  ${quav_deb_description_intro}
  "This package holds the quav command line for scripts, the\n"
  "quav-printer-sim test printer, a udev rule for USB printers and the\n"
  "Ansible collection quav.printers, which runs quav on every managed host.\n"
  "It needs no display: the desktop tool is in quav-download-tool.")

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME quav-download-tool)
set(CPACK_DEBIAN_DESKTOP_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SHLIBDEPS ON)
# What shlibdeps finds comes after it.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "quav (= ${PROJECT_VERSION})")
# Printers announced on the network, found by quav discover and the window.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "libavahi-client3, avahi-daemon")
string(CONCAT CPACK_DEBIAN_DESKTOP_DESCRIPTION
  "Desktop tool for KORVA and QUAV label printers\n"
  ${quav_deb_description_intro}
  "This package holds the desktop tool (quav-download-tool), a window with\n"
  "one button per action. The command line and the test printer it shares\n"
  "its settings with are in quav, which it brings along.")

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
# The project's copy of CPack's template and options page (packaging/win32):
# bin on PATH on request and off again at uninstall, Apps & features complete,
# nothing left behind.
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/win32)
set(CPACK_NSIS_MODIFY_PATH ON)
# Our icon and pictures (drawn from packaging/icons/quav-download-tool.svg),
# not the stock ones.
set(CPACK_NSIS_MUI_ICON ${QUAV_ICON_FILE})
set(CPACK_NSIS_MUI_UNIICON ${QUAV_ICON_FILE})
set(CPACK_NSIS_MUI_HEADERIMAGE ${PROJECT_SOURCE_DIR}/packaging/win32/installer-header.bmp)
set(CPACK_NSIS_MUI_WELCOMEFINISHPAGE_BITMAP ${PROJECT_SOURCE_DIR}/packaging/win32/installer-side.bmp)
set(CPACK_NSIS_MUI_UNWELCOMEFINISHPAGE_BITMAP ${PROJECT_SOURCE_DIR}/packaging/win32/installer-side.bmp)
# The manual and a console in bin, beside the programs in the Start menu.
set(CPACK_NSIS_CREATE_ICONS_EXTRA [=[
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\QUAV Download Tool manual.lnk" "$INSTDIR\README.txt"
  SetOutPath "$INSTDIR\bin"
  CreateShortCut "$SMPROGRAMS\$STARTMENU_FOLDER\QUAV command line.lnk" "$SYSDIR\cmd.exe" "/k quav.exe --help"
  SetOutPath "$INSTDIR"
]=])
set(CPACK_NSIS_DELETE_ICONS_EXTRA [=[
  Delete "$SMPROGRAMS\$MUI_TEMP\QUAV Download Tool manual.lnk"
  Delete "$SMPROGRAMS\$MUI_TEMP\QUAV command line.lnk"
]=])
if(TARGET quav-download-tool)
  set(CPACK_PACKAGE_EXECUTABLES quav-download-tool "QUAV Download Tool")
  set(CPACK_CREATE_DESKTOP_LINKS quav-download-tool)
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\quav-download-tool.exe")
  set(CPACK_NSIS_MUI_FINISHPAGE_RUN quav-download-tool.exe)
  # The job window beside it, with a Start menu entry of its own.
  if(TARGET quav-jobs)
    list(APPEND CPACK_PACKAGE_EXECUTABLES quav-jobs "QUAV Jobs")
  endif()
else()
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\quav.exe")
endif()

if(WIN32)
  set(CPACK_GENERATOR "ZIP;NSIS")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Send firmware, files and fonts to KORVA and QUAV label printers")
else()
  set(CPACK_GENERATOR DEB)
  # No CPACK_PACKAGE_DESCRIPTION_SUMMARY here: CPack would put it in front of
  # both descriptions, each of which starts with its own summary. The
  # installer's own component (documents) stays out of the .debs.
  set(CPACK_COMPONENTS_ALL quav printer_sim)
  if(TARGET quav-download-tool)
    list(APPEND CPACK_COMPONENTS_ALL desktop_tool)
  endif()
endif()

include(CPack)

# The licence, the manual and the example settings come with every install.
cpack_add_component(documents HIDDEN REQUIRED)
# Names short enough for the components page's list; the description says more.
if(NOT WIN32)
  cpack_add_component_group(headless)
  cpack_add_component_group(desktop)
  set(headless GROUP headless)
  set(desktop GROUP desktop)
endif()
cpack_add_component(quav DISPLAY_NAME "Command line" ${headless}
  DESCRIPTION "quav.exe: send firmware, files, fonts and set-up commands from scripts and consoles")
cpack_add_component(printer_sim DISPLAY_NAME "Test printer" ${headless}
  DESCRIPTION "quav-printer-sim.exe: checks what the tool sends, byte for byte")
if(TARGET quav-download-tool)
  cpack_add_component(desktop_tool DISPLAY_NAME "Desktop tool" ${desktop}
    DESCRIPTION "quav-download-tool.exe and quav-jobs.exe: the window and the job window")
endif()
