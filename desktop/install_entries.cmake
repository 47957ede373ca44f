# Installs the desktop entry and the autostart entry. Runs at install time,
# so the programs they start are named by the prefix actually installed to
# (`cmake --install BUILD --prefix DIR` included), as absolute paths: an
# autostart entry cannot count on ~/.local/bin or /usr/local/bin being on
# the session's PATH.
#
# Set by the install rule before this file is included:
#   DNV_DESKTOP_SOURCE  the desktop/ folder of the sources
#   DNV_BINDIR          the programs' folder, relative to the prefix or absolute
#   DNV_DATADIR         the data folder (share), relative to the prefix or absolute
#   DNV_AUTOSTART_DIR   where the autostart entry goes; empty: etc/xdg/autostart
#                       under the prefix, /etc/xdg/autostart for the prefix /usr

function(dnv_under_prefix out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

# A program path as the first word of an Exec line: quoted when it holds
# anything but plain path characters; inside the quotes ", `, $ and \ are
# escaped, and every \ is doubled once more for the desktop file's own
# string escapes; a % is doubled (field codes).
function(dnv_exec_word out path)
  if(path MATCHES "^[A-Za-z0-9/._+-]+$")
    set(${out} "${path}" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "\\" "\\\\\\\\" quoted "${path}")
  string(REPLACE "\"" "\\\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\\\`" quoted "${quoted}")
  string(REPLACE "$" "\\\\$" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(${out} "\"${quoted}\"" PARENT_SCOPE)
endfunction()

dnv_under_prefix(dnv_bin "${DNV_BINDIR}")
dnv_under_prefix(dnv_data "${DNV_DATADIR}")
if(DNV_AUTOSTART_DIR)
  dnv_under_prefix(dnv_autostart "${DNV_AUTOSTART_DIR}")
elseif(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(dnv_autostart "/etc/xdg/autostart")
else()
  set(dnv_autostart "${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart")
endif()

set(DNV_TRYEXEC_DOSANOVA "${dnv_bin}/dosanova")
set(DNV_TRYEXEC_DNV "${dnv_bin}/dnv")
dnv_exec_word(DNV_EXEC_DOSANOVA "${dnv_bin}/dosanova")
dnv_exec_word(dnv_exec_tool "${dnv_bin}/dnv")
# At login: choose the next alarm again and hand it to the reminder, as the
# program does after every change. An alarm that came due while the machine
# was off starts the reminder at once.
set(DNV_EXEC_REARM "${dnv_exec_tool} next-alarm")

# Filled in in a fresh temporary folder, not in the build: an install with
# sudo must leave nothing behind that a later install as oneself cannot
# overwrite.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(dnv_tmp "$ENV{TMPDIR}")
else()
  set(dnv_tmp "/tmp")
endif()
string(RANDOM LENGTH 12 dnv_random)
set(dnv_stage "${dnv_tmp}/dosanova-install-${dnv_random}")
configure_file("${DNV_DESKTOP_SOURCE}/dosanova.desktop.in" "${dnv_stage}/dosanova.desktop" @ONLY)
configure_file("${DNV_DESKTOP_SOURCE}/dosanova-alarm.desktop.in" "${dnv_stage}/dosanova-alarm.desktop" @ONLY)

file(INSTALL DESTINATION "${dnv_data}/applications" TYPE FILE FILES "${dnv_stage}/dosanova.desktop")
file(INSTALL DESTINATION "${dnv_autostart}" TYPE FILE FILES "${dnv_stage}/dosanova-alarm.desktop")
file(REMOVE_RECURSE "${dnv_stage}")
