// Reading exported HTML pages back with a real HTML parser (python3's html.parser), for export tests.
#pragma once
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace htmltest {

// For every .htm/.html file below root: its title, text, tags, attributes, comments, links and script
// text; and every local link (href, src, background, lowsrc, action, frame sources) whose file does not
// exist. Pages are read as Windows-1252, as they declare.
inline const char* kParserScript = R"PY(
import sys, os, json, html.parser, urllib.parse
root = sys.argv[1]
class P(html.parser.HTMLParser):
    def __init__(s):
        super().__init__(convert_charrefs=True)
        s.links=[]; s.title=''; s.where=[]; s.text=[]; s.tags=[]; s.attrs=[]; s.comments=[]; s.script=[]
    def handle_starttag(s, tag, attrs):
        s.tags.append(tag)
        for k, v in attrs:
            s.attrs.append([tag, k, v if v is not None else ''])
            if k in ('href', 'src', 'background', 'lowsrc', 'action') and v is not None:
                s.links.append(v)
        if tag in ('title', 'script', 'textarea', 'option'): s.where.append(tag)
    def handle_endtag(s, tag):
        if s.where and s.where[-1] == tag: s.where.pop()
    def handle_data(s, d):
        w = s.where[-1] if s.where else ''
        if w == 'title': s.title += d
        elif w == 'script': s.script.append(d)
        else: s.text.append(d)
    def handle_comment(s, d): s.comments.append(d)
pages = {}; dead = []; files = []
for dp, dn, fn in os.walk(root):
    for f in fn:
        path = os.path.join(dp, f)
        rel = os.path.relpath(path, root)
        files.append(rel)
        if not f.lower().endswith(('.htm', '.html')): continue
        p = P(); p.feed(open(path, encoding='cp1252', errors='replace').read()); p.close()
        for l in p.links:
            u = urllib.parse.urlsplit(l)
            if u.scheme or l.startswith('#') or not l: continue
            t = os.path.normpath(os.path.join(dp, urllib.parse.unquote(u.path)))
            if not os.path.isfile(t): dead.append([rel, l])
        pages[rel] = {'title': p.title, 'text': ' '.join(''.join(p.text).split()), 'tags': p.tags, 'attrs': p.attrs,
                      'comments': p.comments, 'links': p.links, 'script': ''.join(p.script)}
print(json.dumps({'pages': pages, 'dead': dead, 'files': sorted(files)}))
)PY";

// The parse of every page below root; an empty object when python3 cannot run.
inline QJsonObject ParseExport(const QString& root) {
  QProcess p;
  p.start("python3", {"-c", kParserScript, root});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

}  // namespace htmltest
