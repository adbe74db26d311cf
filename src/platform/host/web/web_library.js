// The imports of web_imports.h: what the program's front end asks of the page.
// `Module.page` is the page's side (page.js), handed in when the module is made.
mergeInto(LibraryManager.library, {
  pageShowScreen: function (graphics, rgba, widthPx, heightPx, dirtyX, dirtyY, dirtyW, dirtyH) {
    Module['page']['showScreen'](graphics !== 0, HEAPU8.subarray(rgba, rgba + widthPx * heightPx * 4), widthPx,
      heightPx, dirtyX, dirtyY, dirtyW, dirtyH);
  },

  pageShowIcon: function (pixels, widthPx, heightPx) {
    Module['page']['showIcon'](HEAPU32.subarray(pixels >> 2, (pixels >> 2) + widthPx * heightPx), widthPx, heightPx);
  },

  // The program starts: the page takes the module's functions (web_exports.js).
  pageStart: function () {
    Module['page']['start'](Module);
  },

  pageSay: function (kind, text, newScreen) {
    Module['page']['say'](kind, UTF8ToString(text), newScreen !== 0);
  },

  // The suspension of the program (Asyncify), in place of the toolchain's,
  // which also serves what the page has none of (fibers, a main loop,
  // promises, several suspending exports): the one export that suspends is
  // the program's entry, which also winds a suspended run back. While it
  // unwinds or is wound back, the stack it saves is a block of its own.
  $Asyncify__deps: ['malloc', 'free'],
  $Asyncify: {
    state: 0,  // 0 running, 1 unwinding, 2 winding back
    data: 0,
    // The entry, or its winding back; an unwinding ends where it returns.
    enter: function () {
      _main();
      if (Asyncify.state === 1) {
        Asyncify.state = 0;
        _asyncify_stop_unwind();
      }
    },
    // Called by a suspending import: suspends the program until `startAsync`
    // calls the function it is given (at once: no suspension); the import is
    // called again as the run is wound back, and then returns.
    handleSleep: function (startAsync) {
      if (Asyncify.state === 2) {
        Asyncify.state = 0;
        _asyncify_stop_rewind();
        _free(Asyncify.data);
        Asyncify.data = 0;
        return;
      }
      var suspended = false, woken = false;
      startAsync(function () {
        woken = true;
        if (!suspended) return;
        Asyncify.state = 2;
        _asyncify_start_rewind(Asyncify.data);
        Asyncify.enter();
      });
      if (woken) return;
      suspended = true;
      var data = Asyncify.data = _malloc({{{ C_STRUCTS.asyncify_data_s.__size__ }}} + {{{ ASYNCIFY_STACK_SIZE }}});
      // Where the saved stack goes: from just past the header to the block's end.
      HEAPU32[data >> 2] = data + {{{ C_STRUCTS.asyncify_data_s.__size__ }}};
      HEAPU32[(data >> 2) + 1] = data + {{{ C_STRUCTS.asyncify_data_s.__size__ }}} + {{{ ASYNCIFY_STACK_SIZE }}};
      Asyncify.state = 1;
      _asyncify_start_unwind(data);
    },
  },

  // The program's key wait: the WebAssembly stack unwinds here and is wound
  // back when the page delivers a key, so nothing runs while it waits.
  pageWaitForKey__deps: ['$Asyncify'],
  pageWaitForKey: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page']['waitForKey'](function () { wakeUp(); });
    });
  },

  // The run has ended: its stack unwinds and is never wound back; a new run
  // is a new instance of the module.
  pageHalt__deps: ['$Asyncify'],
  pageHalt: function () {
    return Asyncify.handleSleep(function () {});
  },

  pageFinished: function (code) {
    Module['page']['finished'](code);
  },

  // The C library's time zone settings, which nothing here reads: the local
  // time comes whole from the browser (the toolchain's _localtime_js). So
  // they stay unset, and the zone names that the toolchain's version writes
  // (with their text functions) are not carried.
  _tzset_js__deps: [],
  _tzset_js__sig: 'viii',
  _tzset_js: function () {},

  // The module's files: the one file the program reads, its own, read-only,
  // from `Module.programFile` ({ path, bytes }); no file system is linked.
  // Every other path does not exist. Descriptors from 3 on, each with its
  // position.
  $programFiles: { open: {}, next: 3 },

  __syscall_open__deps: ['$programFiles'],
  __syscall_open__sig: 'iiii',
  __syscall_open: function (path, flags, varargs) {
    var file = Module['programFile'];
    if (!file || UTF8ToString(path) !== file['path']) return -{{{ cDefine('ENOENT') }}};
    var fd = programFiles.next++;
    programFiles.open[fd] = 0;
    return fd;
  },

  __syscall_fcntl64__deps: [],
  __syscall_fcntl64__sig: 'iiii',
  __syscall_fcntl64: function (fd, cmd, varargs) {
    return -{{{ cDefine('EINVAL') }}};
  },

  // The file's bytes from `from` on into the buffers of `iov`, their count at
  // `pnum`; gives the position after them.
  $readProgramFile: function (iov, iovcnt, from, pnum) {
    var bytes = Module['programFile']['bytes'], done = 0;
    for (var i = 0; i < iovcnt; ++i) {
      var at = HEAPU32[(iov >> 2) + 2 * i], length = HEAPU32[(iov >> 2) + 2 * i + 1];
      var n = Math.max(0, Math.min(length, bytes.length - from));
      HEAPU8.set(bytes.subarray(from, from + n), at);
      from += n;
      done += n;
      if (n < length) break;
    }
    HEAPU32[pnum >> 2] = done;
    return from;
  },

  fd_read__deps: ['$programFiles', '$readProgramFile'],
  fd_read__sig: 'iiiii',
  fd_read: function (fd, iov, iovcnt, pnum) {
    if (!(fd in programFiles.open)) return {{{ cDefine('EBADF') }}};
    programFiles.open[fd] = readProgramFile(iov, iovcnt, programFiles.open[fd], pnum);
    return 0;
  },

  // The same at a position of its own, the descriptor's left as it is.
  fd_pread__deps: ['$programFiles', '$readProgramFile'],
  fd_pread__sig: 'iiiiiii',
  fd_pread: function (fd, iov, iovcnt, {{{ defineI64Param('offset') }}}, pnum) {
    {{{ receiveI64ParamAsI32s('offset') }}}
    if (!(fd in programFiles.open)) return {{{ cDefine('EBADF') }}};
    readProgramFile(iov, iovcnt, offset_high * 0x100000000 + (offset_low >>> 0), pnum);
    return 0;
  },

  fd_seek__deps: ['$programFiles'],
  fd_seek__sig: 'iiiiii',
  fd_seek: function (fd, {{{ defineI64Param('offset') }}}, whence, newOffset) {
    {{{ receiveI64ParamAsI32s('offset') }}}
    if (!(fd in programFiles.open)) return {{{ cDefine('EBADF') }}};
    var base = whence === {{{ cDefine('SEEK_SET') }}} ? 0
      : whence === {{{ cDefine('SEEK_CUR') }}} ? programFiles.open[fd] : Module['programFile']['bytes'].length;
    var position = base + offset_high * 0x100000000 + (offset_low >>> 0);
    if (position < 0) return {{{ cDefine('EINVAL') }}};
    programFiles.open[fd] = position;
    HEAPU32[newOffset >> 2] = position >>> 0;
    HEAPU32[(newOffset >> 2) + 1] = Math.floor(position / 0x100000000);
    return 0;
  },

  fd_close__deps: ['$programFiles'],
  fd_close__sig: 'ii',
  fd_close: function (fd) {
    if (!(fd in programFiles.open)) return {{{ cDefine('EBADF') }}};
    delete programFiles.open[fd];
    return 0;
  },
});
