export default {
  intro: [
    'Licensor: Tessellink, Lumatrope Zirerir product team, Alte Weberei 4, 72764 Reutlingen, Germany — http://updates.tessellink.example/',
    'Please read this End-User Licence Agreement carefully before installing or using Lumatrope Zirerir. By installing or using the software you agree to be bound by its terms. If you do not agree, do not install or use the software.',
  ],
  sections: [
    {
      title: '1. DEFINITIONS',
      body: [
        '"Software" means Lumatrope Zirerir, its user interface, its documentation and any update the licensor provides. "You" means the person or organisation that installs or uses the Software. "Player" means a BrightSign media player to which You deploy layouts made with the Software.',
      ],
    },
    {
      title: '2. GRANT OF LICENCE',
      body: [
        'The licensor grants You a non-exclusive, non-transferable licence to install and use the Software on computers You own or control, to design digital-signage layouts and to deploy them to Players that You operate or are authorised to operate.',
      ],
    },
    {
      title: '3. RESTRICTIONS',
      body: [
        'You may not sell, rent, lease or sublicense the Software, nor remove or alter its copyright notices. Except where the law allows it despite this restriction, You may not decompile, disassemble or otherwise reverse engineer the Software.',
      ],
    },
    {
      title: '4. THIRD-PARTY COMPONENTS',
      body: [
        'The Software contains open-source components that are licensed to You under their own licences, listed under "Credits" in the About dialog. Nothing in this agreement limits Your rights under those licences.',
      ],
    },
    {
      title: '5. CONTENT AND RESPONSIBILITY',
      body: [
        'You alone are responsible for the content You show on Players, including web pages, feeds, images and video streams, and for holding the rights and licences that showing it requires.',
      ],
    },
    {
      title: '6. DATA AND PRIVACY',
      body: [
        'The Software stores its settings, player list and images on Your computer. Player passwords are stored in a protected form. The Software contacts the licensor only to check for updates, to show the news page and, when You choose to send it, to deliver a feedback message together with a copy of Your settings without any passwords.',
      ],
    },
    {
      title: '7. UPDATES',
      body: [
        'The licensor may provide updates. An update is installed only when You choose to install it, and it is checked against its published checksum before it is started. Updates are covered by this agreement unless they come with terms of their own.',
      ],
    },
    {
      title: '8. TRADEMARKS',
      body: [
        'BrightSign is a trademark of BrightSign, LLC. The licensor is not affiliated with, endorsed by or sponsored by BrightSign, LLC. All other trademarks belong to their owners.',
      ],
    },
    {
      title: '9. NO WARRANTY',
      body: [
        'The Software is provided "as is", without warranty of any kind, express or implied, including the warranties of merchantability, fitness for a particular purpose and non-infringement, to the extent the applicable law permits.',
      ],
    },
    {
      title: '10. LIMITATION OF LIABILITY',
      body: [
        'To the extent the applicable law permits, the licensor is not liable for indirect, incidental or consequential damages, lost profits or lost data arising from the use of the Software or the inability to use it. Liability for intent, gross negligence and injury to life, body or health remains unaffected.',
      ],
    },
    {
      title: '11. TERM AND GOVERNING LAW',
      body: [
        'This licence lasts until it is terminated. It ends automatically when You breach its terms; You must then remove the Software. This agreement is governed by the laws of the Federal Republic of Germany, excluding the UN Convention on Contracts for the International Sale of Goods.',
      ],
    },
  ],
  copyright: '© 2024–2026 Tessellink. All rights reserved.',
};
