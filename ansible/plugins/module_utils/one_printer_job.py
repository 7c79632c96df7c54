# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
"""A job file for quav that sends one action to one printer.

A single send goes through `quav job` so that the SHA-256 check and the send
read one verified file: quav hashes the file, refuses it when the hash is not
the pinned one, and sends only the content it checked.
"""

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import hashlib
import re

# The actions, as the job format names their steps: the one list the send
# module offers (its documentation's choices are checked against it).
FILE_ACTIONS = ('firmware', 'dl_firmware', 'binary')
ACTIONS = FILE_ACTIONS + ('font', 'init', 'change_mode')

# The printer's name in the job: it appears in quav's messages and report.
PRINTER_NAME = 'printer'
FILE_ID = 'src'

_SHA256 = re.compile(r'^[0-9a-f]{64}$')


class JobTextError(ValueError):
    """A value the job file cannot hold."""


def toml_string(text, what):
    """`text` as a TOML basic string; control characters and DEL escaped."""
    try:
        text.encode('utf-8')
    except UnicodeError:
        raise JobTextError('%s is not valid UTF-8' % what)
    out = ['"']
    for char in text:
        code = ord(char)
        if char == '"':
            out.append('\\"')
        elif char == '\\':
            out.append('\\\\')
        elif code < 0x20 or code == 0x7F:
            out.append('\\u%04X' % code)
        else:
            out.append(char)
    out.append('"')
    return ''.join(out)


def normalized_sha256(text):
    """A SHA-256 in lower-case hexadecimal, or None when `text` is none."""
    value = text.strip().lower()
    return value if _SHA256.match(value) else None


def file_sha256(path, chunk=1024 * 1024):
    """The SHA-256 of a file's content, read in pieces."""
    digest = hashlib.sha256()
    with open(path, 'rb') as stream:
        while True:
            piece = stream.read(chunk)
            if not piece:
                break
            digest.update(piece)
    return digest.hexdigest()


def job_text(action, port, src=None, sha256=None, font=None, letter=None):
    """The job file's text: one file (for a file action), one printer, one step."""
    if action not in ACTIONS:
        raise JobTextError('unknown action %r' % action)
    lines = ['version = 1', 'name = "quav.printers.send"', '']
    if action in FILE_ACTIONS:
        lines += ['[[file]]', 'id = "%s"' % FILE_ID,
                  'path = %s' % toml_string(src, 'src'),
                  'sha256 = "%s"' % sha256, '']
    lines += ['[[printer]]', 'name = "%s"' % PRINTER_NAME, 'port = %s' % toml_string(port, 'port'), '',
              '[[step]]']
    if action in FILE_ACTIONS:
        lines.append('%s = "%s"' % (action, FILE_ID))
    elif action == 'font':
        lines.append('font = %s' % toml_string(font, 'font'))
        if letter:
            lines.append('letter = %s' % toml_string(letter, 'letter'))
        if sha256:
            lines.append('sha256 = "%s"' % sha256)
    else:
        lines.append('%s = true' % action)
    return '\n'.join(lines) + '\n'
