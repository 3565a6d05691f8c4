// The open-source components this program ships with or links, in display order.
// Fixed English texts.
export const LICENSES = [
  {
    name: 'Inter',
    license: 'SIL OFL 1.1',
    desc: 'Variable font used throughout the UI.',
    copyright: 'Copyright © 2016 The Inter Project Authors\nhttps://github.com/rsms/inter',
    terms:
      'Licensed under the SIL Open Font License, Version 1.1. The font may be used, embedded and redistributed freely but not sold by itself. The licence text is at https://openfontlicense.org and comes with the font package.',
  },
  {
    name: 'GTK',
    license: 'LGPL 2.1+',
    desc: 'Window, dialogs and event loop of the desktop program.',
    copyright: 'Copyright © The GTK Team and contributors\nhttps://www.gtk.org',
    terms:
      'Licensed under the GNU Lesser General Public License, version 2.1 or later. It is linked dynamically and can be replaced by another version. The licence text is at https://www.gnu.org/licenses/lgpl-2.1.html and in /usr/share/common-licenses/LGPL-2.1.',
  },
  {
    name: 'WebKitGTK',
    license: 'LGPL 2.1 / BSD',
    desc: 'The web view that shows this interface and the content previews.',
    copyright: 'Copyright © Apple Inc., Igalia S.L. and the WebKit contributors\nhttps://webkitgtk.org',
    terms:
      'Its parts are licensed under the GNU Lesser General Public License, version 2 or 2.1, and under BSD-style licences. It is linked dynamically. The licence texts come with its source package and are at https://webkit.org/licensing-webkit/.',
  },
  {
    name: 'hls.js',
    license: 'Apache 2.0',
    desc: 'Plays HLS streams in the video previews of the designer.',
    copyright: 'Copyright © 2017 Dailymotion and the hls.js contributors\nhttps://github.com/video-dev/hls.js',
    terms:
      'Licensed under the Apache License, Version 2.0. The licence text is at https://www.apache.org/licenses/LICENSE-2.0.',
  },
  {
    name: 'mpegts.js',
    license: 'Apache 2.0',
    desc: 'Plays MPEG-TS streams in the video previews of the designer.',
    copyright: 'Copyright © 2016 Bilibili and the mpegts.js contributors\nhttps://github.com/xqq/mpegts.js',
    terms:
      'Licensed under the Apache License, Version 2.0. The licence text is at https://www.apache.org/licenses/LICENSE-2.0.',
  },
  {
    name: 'libcurl',
    license: 'curl',
    desc: 'HTTP and HTTPS transfers: players, feeds, updates.',
    copyright: 'Copyright © Daniel Stenberg and many contributors\nhttps://curl.se',
    terms:
      'Licensed under the curl licence, a permissive MIT/X-style licence. The licence text is at https://curl.se/docs/copyright.html.',
  },
  {
    name: 'OpenSSL',
    license: 'Apache 2.0',
    desc: 'TLS connections, hashes and the protection of stored passwords.',
    copyright: 'Copyright © 1998-2024 The OpenSSL Project Authors\nhttps://www.openssl.org',
    terms:
      'OpenSSL 3 is licensed under the Apache License, Version 2.0. The licence text is at https://www.openssl.org/source/license.html.',
  },
  {
    name: 'libzip',
    license: 'BSD 3-Clause',
    desc: 'Reads and writes the .sig project files.',
    copyright: 'Copyright © 1999-2024 Dieter Baron and Thomas Klausner\nhttps://libzip.org',
    terms: 'Licensed under the 3-clause BSD licence. The licence text is at https://libzip.org/license/.',
  },
  {
    name: 'libpng',
    license: 'libpng 2.0',
    desc: 'Writes the one-pixel image of a colour background.',
    copyright: 'Copyright © 1995-2024 The PNG Reference Library Authors\nhttp://www.libpng.org/pub/png/libpng.html',
    terms:
      'Licensed under the PNG Reference Library License, version 2, a permissive licence. The licence text comes with the library as LICENSE.',
  },
  {
    name: 'libxml2',
    license: 'MIT',
    desc: 'Reads RSS and Atom feeds for the feed previews.',
    copyright: 'Copyright © 1998-2012 Daniel Veillard and the libxml2 contributors\nhttps://gitlab.gnome.org/GNOME/libxml2',
    terms: 'Licensed under the MIT licence. The licence text comes with the library as Copyright.',
  },
  {
    name: 'Brotli',
    license: 'MIT',
    desc: 'Compresses the embedded files of the interface.',
    copyright: 'Copyright © 2009-2016 The Brotli Authors\nhttps://github.com/google/brotli',
    terms: 'Licensed under the MIT licence. The licence text comes with the library as LICENSE.',
  },
  {
    name: 'JSON for Modern C++',
    license: 'MIT',
    desc: 'Reads and writes the JSON values exchanged with this interface.',
    copyright: 'Copyright © 2013-2022 Niels Lohmann\nhttps://github.com/nlohmann/json',
    terms: 'Licensed under the MIT licence. The licence text comes with the library as LICENSE.MIT.',
  },
  {
    name: 'libidn2',
    license: 'LGPL 3+ / GPL 2+',
    desc: 'Checks internationalised domain names in feedback e-mail addresses.',
    copyright: 'Copyright © 2011-2022 Simon Josefsson and Tim Rühsen\nhttps://gitlab.com/libidn/libidn2',
    terms:
      'Licensed under the GNU Lesser General Public License, version 3 or later, or the GNU General Public License, version 2 or later. It is linked dynamically. The licence texts are in /usr/share/common-licenses.',
  },
];

export const LICENSES_REST =
  'This program also builds on further open-source components beyond those named here. They are distributed under the GPL, BSD, MIT or Apache 2.0 licences or, for font assets, the SIL OFL, and their full licence texts come with their source packages.';
