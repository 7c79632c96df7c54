# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
"""The record of complete sends that makes quav.printers.send idempotent.

A JSON object on the managed host: connection label -> action key -> the
SHA-256 of what the last complete send of that action sent there. Only a
complete send is recorded, so a failed or partial one is tried again.
"""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import fcntl
import hashlib
import json
import os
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
        with open(path, 'rb') as stream:
            text = stream.read().decode('utf-8')
    except (IOError, OSError) as error:
        if not os.path.exists(path) and not os.path.islink(path):
            return {}
        raise RecordError('%s: %s' % (path, error.strerror or error))
    except UnicodeError:
        raise RecordError('%s: not UTF-8 text' % path)
    return _parse(path, text)


def recorded_sha256(record, label, key):
    """The SHA-256 recorded for (label, key), or None."""
    return record.get(label, {}).get(key)


def record_send(path, label, key, sha256):
    """Adds one complete send to the record at `path`.

    Two tasks on one host may share a record: the file is read again and
    replaced whole under a lock, so neither loses the other's entry.
    """
    folder = os.path.dirname(os.path.abspath(path))
    try:
        with open(path + '.lock', 'a') as lock:
            fcntl.flock(lock.fileno(), fcntl.LOCK_EX)
            record = read_record(path)
            record.setdefault(label, {})[key] = sha256
            handle, temporary = tempfile.mkstemp(prefix='.record-', dir=folder)
            try:
                with os.fdopen(handle, 'w') as stream:
                    json.dump(record, stream, indent=2, sort_keys=True)
                    stream.write('\n')
                    stream.flush()
                    os.fsync(stream.fileno())
                os.replace(temporary, path)
            except BaseException:
                os.unlink(temporary)
                raise
    except (IOError, OSError) as error:
        raise RecordError('%s: %s' % (path, error.strerror or error))
