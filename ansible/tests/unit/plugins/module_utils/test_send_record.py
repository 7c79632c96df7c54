# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The QUAV Download Tool developers
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)

from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import os

import pytest

from ansible_collections.quav.printers.plugins.module_utils.send_record import (
    RecordError, RecordLock, action_key, connection_key, read_record, record_send, recorded_sha256)


def test_no_file_is_an_empty_record(tmp_path):
    assert read_record(str(tmp_path / 'sends.json')) == {}


@pytest.mark.parametrize('text', [
    '{"COM3": ',
    '["COM3"]',
    '{"COM3": "firmware"}',
    '{"COM3": {"firmware": 7}}',
])
def test_a_file_that_is_no_record_is_refused_with_its_name(tmp_path, text):
    path = tmp_path / 'sends.json'
    path.write_text(text)
    with pytest.raises(RecordError, match=str(path)):
        read_record(str(path))


def test_a_send_is_added_beside_what_others_recorded(tmp_path):
    path = str(tmp_path / 'sends.json')
    record_send(path, 'COM3', 'firmware', 'a' * 64)
    # Another task on the host recorded its printer meanwhile.
    record = read_record(path)
    record['tcp:10.0.3.21'] = {'font:E': 'b' * 64}
    with open(path, 'w') as stream:
        json.dump(record, stream)
    record_send(path, 'COM3', 'font:E', 'c' * 64)
    record_send(path, 'COM3', 'firmware', 'd' * 64)
    assert read_record(path) == {'COM3': {'firmware': 'd' * 64, 'font:E': 'c' * 64},
                                 'tcp:10.0.3.21': {'font:E': 'b' * 64}}
    assert recorded_sha256(read_record(path), 'COM3', 'init') is None
    assert [p.name for p in tmp_path.iterdir() if p.name.startswith('.record-')] == []


def test_fonts_are_keyed_by_their_letter():
    assert action_key('font', 'e') == 'font:E'
    assert action_key('font', None) == 'font:A'
    assert action_key('firmware', 'E') == 'firmware'


def test_an_unwritable_record_is_told_with_its_name(tmp_path):
    # A folder that is a file: refused whoever runs the tests, root included.
    (tmp_path / 'plain').write_text('')
    with pytest.raises(RecordError, match='plain/sends.json'):
        record_send(str(tmp_path / 'plain' / 'sends.json'), 'COM3', 'init', 'a' * 64)


# Another user's link or file in a sticky folder anyone may write to, as /tmp.
@pytest.fixture
def shared_folder(tmp_path):
    folder = tmp_path / 'shared'
    folder.mkdir()
    folder.chmod(0o1777)
    return folder


def plant(folder, name, kind, target):
    path = folder / name
    if kind == 'link':
        path.symlink_to(target)
    else:
        path.write_text('{"[\\"label-a\\", \\"tcp tcp:10.0.0.9:9100\\"]": {"firmware": "%s"}}' % ('a' * 64))
    os.lchown(str(path), 4242, 4242)
    return path


@pytest.mark.parametrize('name, kind, text', [
    ('sends.json.lock', 'link', 'a link, not followed'),
    ('sends.json', 'link', 'a link, not followed'),
    ('sends.json', 'file', r'belongs to another user \(uid 4242\)'),
])
def test_what_another_user_planted_in_a_shared_folder_is_not_used(shared_folder, tmp_path, name, kind, text):
    target = tmp_path / 'target'
    target.write_text('untouched')
    plant(shared_folder, name, kind, target)
    record = str(shared_folder / 'sends.json')
    with pytest.raises(RecordError, match=text):
        with RecordLock(record) as lock:
            lock.read()
    assert target.read_text() == 'untouched'
    assert (shared_folder / name).is_symlink() == (kind == 'link')


def test_a_link_is_not_followed_in_any_folder_and_ones_own_record_is_read(tmp_path):
    target = tmp_path / 'elsewhere.json'
    target.write_text('{}')
    (tmp_path / 'sends.json').symlink_to(target)
    with pytest.raises(RecordError, match='a link, not followed'):
        read_record(str(tmp_path / 'sends.json'))
    # The folder's owner's file in a shared folder is used.
    shared = tmp_path / 'shared'
    shared.mkdir()
    shared.chmod(0o1777)
    record_send(str(shared / 'sends.json'), connection_key('COM3', 'serial /dev/ttyS2'), 'init', 'b' * 64)
    assert read_record(str(shared / 'sends.json')) == {'["COM3", "serial /dev/ttyS2"]': {'init': 'b' * 64}}


def test_a_send_of_one_connection_and_action_waits_for_the_other_to_be_recorded(tmp_path):
    path = str(tmp_path / 'sends.json')
    key = connection_key('label-a', 'tcp tcp:10.0.0.9:9100')
    ready, go = os.pipe(), os.pipe()
    child = os.fork()
    if child == 0:
        # Another task: holds the send, tells it holds it, records it when told.
        code = 1
        try:
            with RecordLock(path) as lock:
                lock.hold(key, 'firmware')
                os.write(ready[1], b'x')
                os.read(go[0], 1)
                lock.add(key, 'firmware', 'c' * 64)
                code = 0
        finally:
            os._exit(code)
    os.read(ready[0], 1)
    with RecordLock(path) as lock:
        # Another action on the same connection is not held up.
        lock.hold(key, 'init')
        os.write(go[1], b'x')
        lock.hold(key, 'firmware')
        assert recorded_sha256(lock.read(), key, 'firmware') == 'c' * 64
    assert os.waitpid(child, 0)[1] == 0
