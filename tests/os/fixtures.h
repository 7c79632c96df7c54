/*
 * Describes three fake devices in the text form that umockdev loads: P is the sysfs path, N the
 * node under /dev, E a udev property and A a sysfs attribute. A blank line separates records, and
 * the USB printer needs three of them: device, interface and node.
 */
#pragma once

namespace quav::ostest {

// The dev attribute repeats MAJOR and MINOR, here 4:64; change them together.
inline constexpr const char* kSerialPortTtyS0 =
    "P: /devices/platform/serial8250/tty/ttyS0\n"
    "N: ttyS0\n"
    "E: DEVNAME=/dev/ttyS0\n"
    "E: SUBSYSTEM=tty\n"
    "E: MAJOR=4\n"
    "E: MINOR=64\n"
    "A: dev=4:64\n";

// Its node is /dev/lp0, while the USB printer's is /dev/usb/lp0; the subsystem differs too.
inline constexpr const char* kParallelPrinterLp0 =
    "P: /devices/pnp0/00:05/parport0/printer/lp0\n"
    "N: lp0\n"
    "E: DEVNAME=/dev/lp0\n"
    "E: SUBSYSTEM=printer\n"
    "E: MAJOR=6\n"
    "E: MINOR=0\n"
    "A: dev=6:0\n";

// One printer of ours on USB.
inline constexpr const char* kUsbPrinterLp0 =
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2\n"
    "E: SUBSYSTEM=usb\n"
    "E: DEVTYPE=usb_device\n"
    "A: idVendor=1a2b\n"
    "A: idProduct=0001\n"
    "A: product=QUAV LP-100\n"
    "\n"
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0\n"
    "E: SUBSYSTEM=usb\n"
    "E: DEVTYPE=usb_interface\n"
    "E: DRIVER=usblp\n"
    "A: bInterfaceClass=07\n"
    "A: ieee1284_id=\n"
    "\n"
    "P: /devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/usbmisc/lp0\n"
    "N: usb/lp0\n"
    "E: SUBSYSTEM=usbmisc\n"
    "E: DEVNAME=/dev/usb/lp0\n"
    "E: MAJOR=180\n"
    "E: MINOR=0\n"
    "A: dev=180:0\n";

}  // namespace quav::ostest
