// Whether a USB device is plugged in (the application looks for the
// stereo glasses' emitter this way).
#pragma once

// 1 when a present USB device has this vendor id and product id, both not
// 0; else 0 (also when the device list cannot be read).
int IsUsbDevicePresent(unsigned vendorId, unsigned productId);
