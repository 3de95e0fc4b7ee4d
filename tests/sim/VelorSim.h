#pragma once
// The simulated VELOR-4.1TFT: a shared library named libusb-0.1.so.4 that
// exports the libusb 0.1 entry points and answers the instrument's
// protocol, both generations. A test puts its folder first in
// LD_LIBRARY_PATH (CMake: VELOR_SIM_DIR, see SimulatedInstrument.cmake);
// the program loads it as it would load the real library.
//
// Control from a test in the same process: look these functions up with
// dlsym in the loaded library (the program's own dlopen of the soname
// gives the same library). Control from a test that runs the program as a
// separate process: a file named by VELOR_SIM_CONFIG with the same
// key=value lines as velor_sim_configure(); it is read at usb_init and at
// every usb_find_busses, and whenever its content has changed the
// simulator is reset and configured from it anew. VELOR_SIM_LOG names a
// file that gets one line per call (also key "log").
//
// Configuration keys (lines "key=value", or separated by ';'; '#' starts
// a comment; numbers decimal or 0x hex):
//   present=0|1            instrument on the bus (default 1)
//   generation=1|2         older (vendor 0x03EB) or newer (0x0483, default)
//   vendor=, product=      override the ids (wrong ids: not the instrument)
//   foreign_first=0|1      a device with product 0x0101 and vendor 0x1234
//                          before the instrument on the same bus
//   second_instrument=0|1|2  a second instrument of that generation on bus 002
//   plug_count=N           replugs so far: the device name follows it
//   records=N              synthetic archive of N series (default 5, max 1024;
//                          older generation max 1000)
//   archive=PATH           archive from a project file (.velor) or a raw
//                          dump of the index and the 1024 slots
//   version=TEXT           version text (newer: sent as a length-prefixed name)
//   version_length=N       announce N bytes (the text padded with 'x')
//   piece=N                piece size of index and records (default 4000)
//   zero_pieces=N          N zero-length pieces before each pieces answer
//   oversize_piece=0|1     index and records as one piece 768 bytes too long
//   pad_last_piece=0|1     the last piece of the index and of each record is
//                          announced and sent at the full piece size, filled
//                          up after the answer (with piece=5000: the index as
//                          one piece of 5000 bytes, a record as 5000 + 5000)
//   dir_length=N           older generation: directory block length (10752)
//   old_length=N           older generation: archive length announced and sent
//   screen_line=N          bytes per screen line answer (default 484)
//   open=refuse            usb_open fails (no access rights)
//   claim=busy             usb_claim_interface and every transfer give -EBUSY
//   claim_fail=N           the next N claims are refused (-EBUSY: another
//                          program holds the interface); every transfer on
//                          such a handle gives -EBUSY and reaches nothing
//   set_configuration_error=N  usb_set_configuration gives N
//   timeout_at=K           bulk transfer K gives -ETIMEDOUT
//   short_at=K             bulk read K brings half the bytes
//   unplug_at=K            the instrument leaves the bus at transfer K (-ENODEV)
//   wrong_length=0|1       material/object answers announce size + 1
//   bad_crc=0|once|always  material/object answers with a wrong checksum
//   keep_unread=0|1        answer bytes the program left unread stay, across
//                          commands, closes and opens, ahead of the next
//                          answer (only reading them or leaving the bus
//                          drops them)
//   appear_after=N         the instrument is off the bus for the next N
//                          device searches (usb_find_devices), then on it:
//                          plugged in after the start with no device event
//   trickle=N              after a fault (timeout_at, short_at) the
//                          instrument goes on sending: once what it holds
//                          is read, every read brings N bytes of filler,
//                          without end, until the program closes its handle
//   transfer_delay_ms=N    every bulk transfer takes N ms
//   slow_row=R             newer generation: the transfers of table row R
//                          (the index of the command frame, 0 = the first
//                          row; material and object table, read and write:
//                          the command, then the length word and the record)
//                          take slow_row_ms more each, and still succeed
//                          (-1, the default: none)
//   slow_row_ms=N          the extra time of each of the slow row's transfers
//   swap_generation=1|2    another instrument of that generation in the
//                          place of this one, under a new device name, with
//                          no device event (what it held to send is gone)
//   log=PATH               call log
// Transfers are counted from 1, across writes and reads, since the last
// reset or configure.

#ifdef __cplusplus
extern "C" {
#endif

// Back to the defaults: one newer-generation instrument, 5 series, the
// built-in tables, no faults; clears the record of what was sent.
typedef void (*velor_sim_reset_fn)(void);
void velor_sim_reset(void);

// Applies key=value settings on top of the current ones; 0, or -1 when a
// key or value is not understood (the others are applied).
typedef int (*velor_sim_configure_fn)(const char *settings);
int velor_sim_configure(const char *settings);

// A function of the test's, called before every bulk transfer outside the
// simulator's lock, on the thread that makes the transfer: the number the
// transfer will get, its endpoint (0x01 write, 0x82 read) and whether the
// instrument is trickling after a fault. It may block (an instrument that
// stopped answering), call the control functions, or move a test's clock.
// Null removes it; velor_sim_reset removes it too.
typedef void (*velor_sim_hook_fn)(void *context, long transfer, int endpoint, int trickling);
typedef void (*velor_sim_set_hook_fn)(velor_sim_hook_fn hook, void *context);
void velor_sim_set_transfer_hook(velor_sim_hook_fn hook, void *context);

// The instrument leaves the bus / comes back under a new device name.
typedef void (*velor_sim_void_fn)(void);
void velor_sim_unplug(void);
void velor_sim_replug(void);

// What the program wrote, in order: the number of writes, and write i
// copied into buf (at most cap bytes); the result is its full length, or
// -1 when there is no write i.
typedef int (*velor_sim_count_fn)(void);
typedef int (*velor_sim_sent_fn)(int i, unsigned char *buf, int cap);
int velor_sim_sent_count(void);
int velor_sim_sent(int i, unsigned char *buf, int cap);

// Counters by name: "transfers", "inits", "find_busses", "find_devices",
// "opens", "closes", "open_handles", "claims", "configuration" (last value
// set), "interface" (last claimed), "clock_sets", "material_writes",
// "object_writes", "malformed" (writes taken for a command that were no
// command frame), "unread" (answer bytes still waiting to be read),
// "trickling" (1 while a trickle after a fault goes on), "trickle_reads",
// "generation". -1 for an unknown name.
typedef int (*velor_sim_stat_fn)(const char *name);
int velor_sim_stat(const char *name);

// The simulator's data, copied into buf (at most cap bytes); the result is
// the full size, or -1 when there is no such item. A null buf only asks
// for the size.
typedef int (*velor_sim_item_fn)(int i, unsigned char *buf, int cap);
typedef int (*velor_sim_table_fn)(int kind, int row, unsigned char *buf, int cap);
typedef int (*velor_sim_blob_fn)(unsigned char *buf, int cap);
int velor_sim_record(int ordinal, unsigned char *buf, int cap); // 8000 bytes
int velor_sim_screen_line(int line, unsigned char *buf, int cap); // as sent
int velor_sim_table_row(int kind, int row, unsigned char *buf, int cap); // kind 0 material, 1 object
int velor_sim_index(unsigned char *buf, int cap);          // 4232 bytes
int velor_sim_clock(unsigned char *buf, int cap);          // the last 6 clock bytes (-1: none yet)
int velor_sim_old_directory(unsigned char *buf, int cap);  // older generation, as sent
int velor_sim_old_materials(unsigned char *buf, int cap);
int velor_sim_old_archive(unsigned char *buf, int cap);

#ifdef __cplusplus
}
#endif
