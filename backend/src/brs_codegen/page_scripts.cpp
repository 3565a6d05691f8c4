/*
 * Keeps three JavaScript texts as constants and puts settings into two of them: one hides consent
 * dialogs and pop-ups by a style sheet, one reloads the page after a delay, and one shows a feed
 * as a rotating ticker. The first is handed out as it stands, and reload_script writes the delay
 * into the second. For the ticker, a caller takes the plain or the JSON template and passes it
 * with its values to fill_ticker_template. Placeholders are names between double underscores and
 * must be spelled alike in the script and in the code that replaces them.
 */
#include "brs_codegen/page_scripts.hpp"

#include "lib/core/json_escape.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace zr {

namespace {

// One line, no double quote: the text must fit inside a BrightScript literal.
constexpr std::string_view kPopupScript =
    "(function(){"
    "var sel='"
    "#onetrust-banner-sdk,#onetrust-consent-sdk,#CybotCookiebotDialog,#CybotCookiebotDialogBodyUnderlay,"
    "#qc-cmp2-container,#didomi-host,#cmpwrapper,#truste-consent-track,#trustarc-banner-overlay,"
    "#cookie-law-info-bar,#cmplz-cookiebanner-container,#BorlabsCookieBox,#buorg,"
    ".onetrust-pc-dark-filter,.qc-cmp2-container,.qc-cmp-cleanslate,.didomi-popup-open,"
    ".didomi-consent-popup-backdrop,.truste_overlay,.truste_box_overlay,.cc-window,.cc-banner,"
    ".cli-bar-popup,.cmplz-cookiebanner,"
    "[id*=usercentrics i],[class*=usercentrics i],[id*=cookie-consent i],[class*=cookie-consent i],"
    "[id*=cookie-banner i],[class*=cookie-banner i],[id*=cookie-notice i],[class*=cookie-notice i],"
    "[id*=gdpr-consent i],[class*=gdpr-consent i],[id*=gdpr-banner i],[class*=gdpr-banner i],"
    "[id*=outdated-browser i],[class*=outdated-browser i],[id*=browser-warning i],[class*=browser-warning i],"
    "[id*=unsupported-browser i],[class*=unsupported-browser i],[id*=browser-update i],[class*=browser-update i],"
    "[id*=modal i],[class*=modal i],[id*=overlay i],[class*=overlay i],[id*=popup i],[class*=popup i],"
    "[id*=lightbox i],[class*=lightbox i],"
    "[role=dialog],[role=alertdialog],[aria-modal=true]';"
    "function add(){"
    "var p=document.head||document.documentElement;"
    "if(!p){setTimeout(add,0);return;}"
    "var s=document.createElement('style');"
    "s.textContent=sel+'{display:none!important}html,body{overflow:auto!important}';"
    "p.appendChild(s);"
    "}"
    "add();"
    "})();";

// A single timeout is enough, because the script runs again in the reloaded document and starts a
// new one. The placeholder must occur exactly once: reload_script replaces the first it finds.
constexpr std::string_view kReloadScript =
    "(function(){setTimeout(function(){location.reload();},__RELOAD_MS__);})();";

// The ticker page. One line, single quotes only, no double quote.
constexpr std::string_view kTicker =
    "(function(){"
    "var FEED=__FEED_URL__;"
    "var ROTATE_MS=__ROTATE_MS__;"
    "var REFRESH_MS=600000;"
    "var MODE=__PICTURE_LOCATION__;"
    "var idx=0;var items=[];var loading=false;var root=null;var statusEl=null;"
    "var img=null;var titleEl=null;var leadEl=null;var logoEl=null;var nameEl=null;"
    "function css(){return ''"
    "+'#rss-root{position:absolute;inset:0;box-sizing:border-box;overflow:hidden;margin:0;"
    "font-family:Arial,Helvetica,sans-serif;color:#fff}'"
    "+'#rss-img{object-fit:cover;background:#222;display:none}'"
    "+'#rss-source{display:flex;flex-direction:row;align-items:center;gap:1vh}'"
    "+'#rss-source-logo{width:3.2vh;height:3.2vh;border-radius:50%;object-fit:cover;display:none}'"
    "+'#rss-source-name{font-size:2vh;font-weight:600;opacity:.85}'"
    "+'#rss-title{font-size:__TITLE_SIZE_VH__vh;font-weight:700;line-height:1.2;display:-webkit-box;"
    "-webkit-box-orient:vertical;-webkit-line-clamp:3;line-clamp:3;overflow:hidden}'"
    "+'#rss-lead{font-size:__LEAD_SIZE_VH__vh;font-weight:400;line-height:1.35;margin-top:1.4vh;opacity:.9;"
    "display:-webkit-box;-webkit-box-orient:vertical;-webkit-line-clamp:4;line-clamp:4;overflow:hidden}'"
    "+'#rss-status{position:absolute;inset:0;box-sizing:border-box;display:none;align-items:center;"
    "justify-content:center;font-size:3vh;font-weight:700;text-align:center;padding:4vw;color:#fff;"
    "font-family:Arial,Helvetica,sans-serif}'"
    "+'.rss-none{flex-direction:column;justify-content:__RSS_TEXT_JUSTIFY__;padding:4vh 4vw;"
    "background:rgba(0,0,0,.72)}'"
    "+'.rss-none #rss-source{margin-top:2vh}'"
    "+'.rss-top{flex-direction:column;padding:4vh 4vw;background:rgba(0,0,0,.72)}'"
    "+'.rss-top #rss-img{width:100%;height:46%;border-radius:1vh}'"
    "+'.rss-top #rss-text{display:flex;flex-direction:column;flex:1;min-height:0;margin-top:2vh}'"
    "+'.rss-top #rss-source{margin-top:auto;padding-top:2vh}'"
    "+'.rss-left,.rss-right{flex-direction:row;gap:4vw;padding:4vh 4vw;background:rgba(0,0,0,.72)}'"
    "+'.rss-right{flex-direction:row-reverse}'"
    "+'.rss-left #rss-img,.rss-right #rss-img{width:42%;height:100%;border-radius:1vh;flex-shrink:0}'"
    "+'.rss-left #rss-text,.rss-right #rss-text{display:flex;flex-direction:column;flex:1;min-width:0;"
    "justify-content:__RSS_TEXT_JUSTIFY__}'"
    "+'.rss-left #rss-source,.rss-right #rss-source{margin-top:2vh}'"
    "+'.rss-background{background:#000}'"
    "+'.rss-background #rss-img{position:absolute;inset:0;width:100%;height:100%}'"
    "+'.rss-background #rss-text{position:absolute;left:0;right:0;bottom:0;box-sizing:border-box;"
    "display:flex;flex-direction:column;padding:4vh 4vw;"
    "background:linear-gradient(to top,rgba(0,0,0,1) 0%,rgba(0,0,0,.53) 65%,rgba(0,0,0,0) 100%);"
    "-webkit-backdrop-filter:blur(1.2vh);backdrop-filter:blur(1.2vh)}'"
    "+'.rss-background #rss-source{margin-top:2vh}';}"
    "function el(tag,id){var e=document.createElement(tag);e.id=id;return e;}"
    "function setStatus(t){statusEl.textContent=t;"
    "if(t){statusEl.style.display='flex';root.style.display='none';}"
    "else{statusEl.style.display='none';root.style.display='flex';}}"
    "function hide(){root.style.display='none';statusEl.style.display='none';}"
    "function norm(s){return (s||'').replace(/\\s+/g,' ').trim();}"
    "function first(n,name){var l=n.getElementsByTagName(name);return l.length?l[0]:null;}"
    "function text(n,name){var e=first(n,name);return e?norm(e.textContent):'';}"
    "function parseItem(it){"
    "var desc=text(it,'description')||text(it,'summary')||text(it,'content:encoded')||text(it,'content');"
    "var pic='';var encs=it.getElementsByTagName('enclosure');"
    "for(var i=0;i<encs.length;i++){if((encs[i].getAttribute('type')||'').indexOf('image')===0)"
    "{pic=encs[i].getAttribute('url')||'';break;}}"
    "if(!pic){var mc=first(it,'media:content');"
    "if(mc){pic=mc.getAttribute('url')||'';}"
    "else{var mt=first(it,'media:thumbnail');if(mt){pic=mt.getAttribute('url')||'';}}}"
    "var hd=new DOMParser().parseFromString(desc,'text/html');"
    "if(!pic){var im=hd.querySelector('img');if(im){pic=im.getAttribute('src')||'';}}"
    "return {title:text(it,'title'),lead:norm(hd.body?hd.body.textContent:''),image:pic};}"
    "function parseFeed(doc){"
    "var ch=first(doc,'channel')||doc.documentElement;"
    "var logo=text(ch,'icon')||text(ch,'logo');"
    "if(!logo){var im=first(ch,'image');if(im){logo=text(im,'url');}}"
    "var list=doc.getElementsByTagName('item');if(!list.length){list=doc.getElementsByTagName('entry');}"
    "var out=[];for(var i=0;i<list.length&&i<12;i++){out.push(parseItem(list[i]));}"
    "return {items:out,sourceName:text(ch,'title'),sourceLogo:logo};}"
    "function render(){if(!items.length){return;}"
    "var it=items[idx%items.length];titleEl.textContent=it.title;leadEl.textContent=it.lead;"
    "if(MODE!=='none'&&it.image){img.src=it.image;img.style.display='block';}"
    "else{img.removeAttribute('src');img.style.display='none';}}"
    "function load(){if(loading){return;}loading=true;"
    "fetch(FEED).then(function(r){if(!r.ok){throw new Error('http '+r.status);}return r.text();})"
    ".then(function(body){var doc=new DOMParser().parseFromString(body,'text/xml');"
    "if(doc.getElementsByTagName('parsererror').length){throw new Error('parse');}"
    "var f=parseFeed(doc);items=f.items;nameEl.textContent=f.sourceName;"
    "if(f.sourceLogo){logoEl.src=f.sourceLogo;logoEl.style.display='block';}"
    "else{logoEl.removeAttribute('src');logoEl.style.display='none';}"
    "if(!items.length){setStatus('No items in feed');return;}"
    "idx=0;setStatus('');render();})"
    ".catch(function(){hide();})"
    ".then(function(){loading=false;});}"
    "function step(){if(!items.length){return;}idx=(idx+1)%items.length;render();"
    "if(idx===items.length-1){load();}}"
    "function onMessage(e){var d=e.data;"
    "if(!d||typeof d!=='object'||d.source!=='vizevodede-vodez'||d.type!=='variables'"
    "||!d.data||typeof d.data!=='object'||typeof d.data.feedUrl!=='string'){return;}"
    "FEED=d.data.feedUrl;if(FEED===''){hide();}else{load();}}"
    "function init(){var st=document.createElement('style');st.textContent=css();"
    "(document.head||document.documentElement).appendChild(st);"
    "root=el('div','rss-root');root.className='rss-'+MODE;img=el('img','rss-img');"
    "var tx=el('div','rss-text');tx.style.marginBottom='__BOTTOM_MARGIN_PX__px';"
    "titleEl=el('div','rss-title');leadEl=el('div','rss-lead');var src=el('div','rss-source');"
    "logoEl=el('img','rss-source-logo');nameEl=el('span','rss-source-name');"
    "src.appendChild(logoEl);src.appendChild(nameEl);"
    "tx.appendChild(titleEl);tx.appendChild(leadEl);tx.appendChild(src);"
    "root.appendChild(img);root.appendChild(tx);statusEl=el('div','rss-status');"
    "document.body.appendChild(root);document.body.appendChild(statusEl);"
    "setStatus('Loading...');load();"
    "setInterval(step,ROTATE_MS);setInterval(load,REFRESH_MS);"
    "window.addEventListener('message',onMessage);}"
    "if(document.body){init();}else{document.addEventListener('DOMContentLoaded',init);}"
    "})();";

// The template is measured first, since the array length must be a constant, and then escaped into
// an array of that size, all at compile time. The backslash of \s in norm, for one, is doubled
// here.
constexpr auto kTickerJson = json_escaped<json_escaped_size(kTicker)>(kTicker);

}  // namespace

// The script adds one style element, whose rules also catch elements the page creates later, so
// nothing has to watch the document. If neither head nor root element exists yet, add tries again
// through a zero timeout. Besides the ids and classes of known consent tools, the selectors match
// parts of names without regard to case: a class ImageOverlay is hidden as well. A new selector
// goes inside the single-quoted sel list, so it must not contain a single quote.
std::string_view popup_suppression_script() { return kPopupScript; }

// The limit is reached between 35791 minutes (2147460000 ms, kept) and 35792 (2147520000 ms, cut
// to kMaxTimerDelayMs). In 32 bits, 71583 minutes would wrap to 12704 ms, a reload about every 13
// seconds. Zero minutes gives a delay of 0.
std::string reload_script(std::uint32_t minutes) {
    // 64 bits: a large setting must not wrap into a short delay.
    std::int64_t ms = std::min<std::int64_t>(static_cast<std::int64_t>(minutes) * 60000, kMaxTimerDelayMs);
    std::string out(kReloadScript);
    const std::string_view key = "__RELOAD_MS__";
    // The result of find is not tested: were the key missing from kReloadScript, replace would
    // throw std::out_of_range.
    out.replace(out.find(key), key.size(), std::to_string(ms));
    return out;
}

// In the page, init builds the elements, shows the loading status and calls load, which fetches
// the feed, keeps at most 12 items and renders the first. step moves on every ROTATE_MS and loads
// again on reaching the last item; a second timer loads every 600000 ms, and the loading flag
// keeps two fetches from overlapping. A failed load hides the ticker but leaves the timers
// running, so a later good one brings it back through setStatus(''). The picture location also
// forms the root's class name, so each location needs its own rss- rules in css.
std::string_view rss_ticker_template() { return kTicker; }
// Filling this form needs values already escaped for JSON, since fill_ticker_template copies them
// unchanged: a backslash in the feed literal must arrive doubled.
std::string_view rss_ticker_template_json() { return {kTickerJson.data(), kTickerJson.size()}; }

// The feed and location values stand bare in the script, so they must bring their own quotes. The
// sizes, margin and justify land inside single-quoted strings and must hold neither a quote nor a
// backslash. A key may occur more than once, as __RSS_TEXT_JUSTIFY__ does.
std::string fill_ticker_template(std::string_view tmpl, const TickerValues& v) {
    // Named strings, because subs holds only views and would be left pointing at dead temporaries.
    const std::string rotate = std::to_string(v.rotate_ms);
    const std::string margin = std::to_string(v.bottom_margin_px);
    // No key is the start of another, so their order does not matter.
    const std::array<std::pair<std::string_view, std::string_view>, 7> subs{{
        {"__FEED_URL__", v.feed_literal},
        {"__TITLE_SIZE_VH__", v.title_size_vh},
        {"__LEAD_SIZE_VH__", v.lead_size_vh},
        {"__ROTATE_MS__", rotate},
        {"__PICTURE_LOCATION__", v.location_literal},
        {"__BOTTOM_MARGIN_PX__", margin},
        {"__RSS_TEXT_JUSTIFY__", v.justify},
    }};
    std::string out;
    out.reserve(tmpl.size() + v.feed_literal.size() + 64);
    // All before i is already handled. With "var a=__ROTATE_MS__;" and 8000, at is 6: "var a=" and
    // "8000" are appended, i becomes 19, and the final append adds ";".
    std::size_t i = 0;
    while (i < tmpl.size()) {
        std::size_t at = tmpl.find("__", i);
        if (at == std::string_view::npos) break;
        bool replaced = false;
        for (const auto& [key, value] : subs) {
            if (tmpl.compare(at, key.size(), key) == 0) {
                out.append(tmpl.substr(i, at - i));
                out.append(value);
                i = at + key.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            // Goes past one underscore only, as a key may start at the second: in "___ROTATE_MS__"
            // nothing matches at 0, but the key does at 1. An unknown name thus stays in the text
            // as it is.
            out.append(tmpl.substr(i, at + 1 - i));
            i = at + 1;
        }
    }
    // The rest after the last key; when a key ends the template, i equals its size and substr
    // gives an empty view.
    out.append(tmpl.substr(i));
    return out;
}

}  // namespace zr
