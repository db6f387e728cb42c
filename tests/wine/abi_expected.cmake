# What each Windows binary must export and import, as objdump -p shows it.
# Read by abi_check.cmake; extend it here when the code starts to use more.
#
#   <file>_EXPORTS            the exact export names (none: no export table)
#   <file>_EXPORTS_DECLARED   headers whose SIM_API functions are exported too: files,
#                             folders (each *.h in them) or globs
#   <file>_IMPORT_DLLS        the exact set of imported DLLs
#   <file>_IMPORTS_<dll>      the exact function names imported from <dll>
#                             (left out: the names are not pinned)
#   <file>_MARKER             text expected at file offset 0x50 (the DOS stub)
#
# Every binary is also checked for a zero link time stamp, undecorated names,
# and imports from KESMO.dll / NEMLO.dll that the DLLs built here do export.

# The driver operations the simulated driver exports under their plain names.
set(kesmo_driver_operations
  GetPortVal SetPortVal MapPhysToLin UnmapPhysicalMemory KESMO_ReadMSR KESMO_WriteMSR
  AllocatePhysMemory FreePhysMemory SetPortValReg SEG32_CALLBACK)

# The static C runtime's DLL start-up code (TLS callbacks, pseudo-relocations,
# the atexit list of a DLL, its error report) imports these on its own.
set(crt_dll_kernel32
  DeleteCriticalSection EnterCriticalSection FreeLibrary GetLastError GetModuleHandleA
  InitializeCriticalSection LeaveCriticalSection TlsGetValue VirtualProtect VirtualQuery)
set(crt_dll_msvcrt _amsg_exit _initterm _iob _lock _unlock abort calloc free fwrite realloc strlen strncmp vfprintf)

# --- tunelink32.dll, the plug-in (32-bit only) ---
set(tunelink32.dll_EXPORTS main mainA mainW)
# The driver operations the items call so far: port reads and writes and
# mappings (the BIOS variable service, the global lock, PCI configuration, the
# graphics ratio registers) and MSRs (the CPU tuning items, the overclocking
# mailbox and the package power registers); each further operation joins the
# list with the first code that calls it.
set(tunelink32.dll_IMPORT_DLLS KERNEL32.dll msvcrt.dll KESMO.dll NEMLO.dll)
set(tunelink32.dll_IMPORTS_NEMLO.dll Register)
set(tunelink32.dll_IMPORTS_KESMO.dll
  GetPortVal SetPortVal KESMO_ReadMSR KESMO_WriteMSR MapPhysToLin UnmapPhysicalMemory)
# The OS services of platform/os_windows.cpp (one object: all of them come
# along with the trace). GetSystemFirmwareTable is looked up at run time and
# never imported.
set(tunelink32.dll_IMPORTS_KERNEL32.dll
  ${crt_dll_kernel32} GetProcAddress GetTickCount LoadLibraryA OutputDebugStringA Sleep)
# memcpy: ACPI table copies, the variable service's request block, records
# copied to and from the host's blocks.
set(tunelink32.dll_IMPORTS_msvcrt.dll ${crt_dll_msvcrt} memcpy)

# --- KESMO.dll, the simulated driver (both widths) ---
# The simulator uses the C++ library freely: only its DLL set is pinned (no
# MinGW runtime DLL may appear).
set(KESMO.dll_EXPORTS ${kesmo_driver_operations})
# The control API: the umbrella header and every per-device header beside it.
set(KESMO.dll_EXPORTS_DECLARED sim/control.h sim/control)
set(KESMO.dll_IMPORT_DLLS KERNEL32.dll msvcrt.dll)

# --- NEMLO.dll, the host registry (32-bit only) ---
set(NEMLO.dll_EXPORTS Register NemloClear NemloEntryAt NemloEntryCount)
set(NEMLO.dll_IMPORT_DLLS KERNEL32.dll msvcrt.dll)

# --- romflash.exe, the updater (both widths); it loads the update module at run time ---
set(romflash.exe_IMPORT_DLLS KERNEL32.dll msvcrt.dll KESMO.dll)

# --- tunectl.exe (32-bit only) ---
# The web console (tunectl serve) adds the sockets and the system random generator.
set(tunectl.exe_IMPORT_DLLS bcrypt.dll KERNEL32.dll msvcrt.dll WS2_32.dll KESMO.dll NEMLO.dll)

# --- romwright32.dll / romwright64.dll, the update module (one per width) ---
# The five functions and the seventeen data objects under their plain names;
# the driver operations the module calls, no more; the DOS-stub marker.
set(update_module_exports
  FLOQ_check_bios_image FLOQ_check_bios_sw_version FLOQ_get_bios_image
  FLOQ_platform_specific_update_pre_check FLOQ_update_bios_firmware
  FLOQ_mb FLOQ_customer FLOQ_major_version FLOQ_minor_version FLOQ_hardware_compatible_version
  FLOQ_date FLOQ_flash_size FLOQ_caller_id FLOQ_Model_String FLOQ_systemflag FLOQ_pmbase
  FLOQ_A_S5_Pkg FLOQ_logo FLOQ_product FLOQ_boot_block_version FLOQ_block_count FLOQ_message)
set(update_module_driver_imports
  AllocatePhysMemory FreePhysMemory MapPhysToLin UnmapPhysicalMemory SetPortVal SetPortValReg SEG32_CALLBACK)
foreach(module romwright32.dll romwright64.dll)
  set(${module}_EXPORTS ${update_module_exports})
  set(${module}_IMPORT_DLLS KERNEL32.dll msvcrt.dll KESMO.dll)
  set(${module}_IMPORTS_KESMO.dll ${update_module_driver_imports})
endforeach()
set(romwright32.dll_MARKER "$FLOQFIRM$ ")
set(romwright64.dll_MARKER "$64FLOQFIRM$")

# --- marker_probe.dll, the marker step's test DLL (both widths) ---
set(marker_probe.dll_EXPORTS MarkerProbe)
set(marker_probe.dll_IMPORT_DLLS KERNEL32.dll msvcrt.dll)
if(BITS EQUAL 32)
  set(marker_probe.dll_MARKER "$FLOQFIRM$ ")
else()
  set(marker_probe.dll_MARKER "$64FLOQFIRM$")
endif()
