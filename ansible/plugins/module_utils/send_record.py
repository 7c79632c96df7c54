# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
"""The record of complete sends that makes quav.printers.send idempotent.

A JSON object on the managed host: connection -> action key -> the SHA-256
of what the last complete send of that action sent there. The connection is
keyed by its label and the target quav resolved it to, as the JSON list
["label", "target"], so that a label pointed at another printer is sent to
again. Only a complete send is recorded, so a failed or partial one is tried
again.

The record and its lock file are opened without following a final link, and
in a folder anyone may write to that keeps others' files (sticky, as /tmp)
only when they belong to this user or to the folder's owner, the rule quav
keeps for the files it writes.
"""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import errno
import fcntl
import hashlib
import json
import os
import stat
import tempfile

# What init and change_mode send has no file; their sends are recorded with
# the SHA-256 of no bytes, so that a recorded command is not sent again.
NO_FILE_SHA256 = hashlib.sha256(b'').hexdigest()


class RecordError(Exception):
    """The record file cannot be read or written; the text names it."""


def action_key(action, letter=None):
    """The action as the record keys it: a font by the letter it occupies."""
    if action == 'font':
        return 'font:%s' % (letter or 'A').upper()
    return action


def connection_key(label, target):
    """The record's key for a connection: its label and resolved target."""
    return json.dumps([label, target])


def _open(path, flags):
    """A file descriptor for `path`, never through a final link, refused when
    it is no plain file or another user's in a shared folder."""
    fd = os.open(path, flags | os.O_NOFOLLOW | os.O_CLOEXEC | os.O_NOCTTY | os.O_NONBLOCK, 0o644)
    try:
        found = os.fstat(fd)
        if not stat.S_ISREG(found.st_mode):
            raise RecordError('%s: not a plain file' % path)
        folder = os.stat(os.path.dirname(os.path.abspath(path)))
        shared = folder.st_mode & stat.S_ISVTX and folder.st_mode & stat.S_IWOTH
        if shared and found.st_uid not in (os.geteuid(), folder.st_uid):
            raise RecordError('%s: belongs to another user (uid %d) in a folder others may write to; '
                              'not used' % (path, found.st_uid))
    except BaseException:
        os.close(fd)
        raise
    return fd


def _error(path, error):
    # The system may refuse the link itself before O_NOFOLLOW does.
    if error.errno == errno.ELOOP or os.path.islink(path):
        return RecordError('%s: a link, not followed' % path)
    return RecordError('%s: %s' % (path, error.strerror or error))


def _parse(path, text):
    try:
        record = json.loads(text) if text.strip() else {}
    except ValueError as error:
        raise RecordError('%s: not JSON (%s)' % (path, error))
    well_formed = isinstance(record, dict) and all(
        isinstance(sends, dict) and all(isinstance(sha, str) for sha in sends.values())
        for sends in record.values())
    if not well_formed:
        raise RecordError('%s: not a record of sends (a JSON object of connection labels, '
                          'each an object of actions and SHA-256 hashes)' % path)
    return record


def read_record(path):
    """The record at `path`; empty when there is no file yet."""
    try:
        fd = _open(path, os.O_RDONLY)
    except (IOError, OSError) as error:
        if error.errno == errno.ENOENT:
            return {}
        raise _error(path, error)
    try:
        with os.fdopen(fd, 'rb') as stream:
            text = stream.read().decode('utf-8')
    except (IOError, OSError) as error:
        raise _error(path, error)
    except UnicodeError:
        raise RecordError('%s: not UTF-8 text' % path)
    return _parse(path, text)


def recorded_sha256(record, connection, key):
    """The SHA-256 recorded for (connection, key), or None."""
    return record.get(connection, {}).get(key)


class RecordLock(object):
    """The record's lock file, held open for one send.

    `hold` waits while another task sends the same connection and action
    (a lock on one byte of the lock file, chosen by the pair), so that what
    the record says is read after that send was recorded; `read` and `add`
    read and replace the record under the whole file's flock, so that no
    task loses another's entry.
    """

    def __init__(self, path):
        self.path = path
        try:
            self.fd = _open(path + '.lock', os.O_RDWR | os.O_CREAT)
        except (IOError, OSError) as error:
            raise _error(path + '.lock', error)

    def close(self):
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def hold(self, connection, key):
        digest = hashlib.sha256(json.dumps([connection, key]).encode('utf-8')).hexdigest()
        fcntl.lockf(self.fd, fcntl.LOCK_EX, 1, int(digest[:8], 16) & 0x7FFFFFFF, os.SEEK_SET)

    def read(self):
        fcntl.flock(self.fd, fcntl.LOCK_EX)
        try:
            return read_record(self.path)
        finally:
            fcntl.flock(self.fd, fcntl.LOCK_UN)

    def add(self, connection, key, sha256):
        folder = os.path.dirname(os.path.abspath(self.path))
        fcntl.flock(self.fd, fcntl.LOCK_EX)
        try:
            record = read_record(self.path)
            record.setdefault(connection, {})[key] = sha256
            handle, temporary = tempfile.mkstemp(prefix='.record-', dir=folder)
            try:
                with os.fdopen(handle, 'w') as stream:
                    json.dump(record, stream, indent=2, sort_keys=True)
                    stream.write('\n')
                    stream.flush()
                    os.fsync(stream.fileno())
                os.replace(temporary, self.path)
            except BaseException:
                os.unlink(temporary)
                raise
        except (IOError, OSError) as error:
            raise _error(self.path, error)
        finally:
            fcntl.flock(self.fd, fcntl.LOCK_UN)


def record_send(path, connection, key, sha256):
    """Adds one complete send to the record at `path`."""
    with RecordLock(path) as lock:
        lock.add(connection, key, sha256)
