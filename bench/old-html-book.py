#!/usr/bin/env python3
"""Writes a book of old word-processor HTML, the same bytes for the same size every time.

    bench/old-html-book.py OUT [megabytes]      (default 16)

The markup is what word processors of the late nineties saved: upper-case tags, FONT
with FACE, SIZE and COLOR around nearly every run of text, pages laid out in nested
tables (TABLE inside TD inside TABLE, with WIDTH, BORDER, CELLPADDING, CELLSPACING,
BGCOLOR, VALIGN), many attributes per tag (ALIGN, CLASS, STYLE, LANG, unquoted values),
SPAN with the office styles, named entities in the text (&eacute;, &nbsp;, &rsquo;,
&mdash;...), long paragraphs of several kilobytes, and line breaks inside tags.
"""
import random
import sys

SEED = 1997

WORDS = (
    "the of and to a in that was he his it with is for as had you not be her on at by "
    "which have or from this him but all she they were my are me one their so an said "
    "them we who would been will no when there if more out up into do any your what has "
    "man could other than our some very time upon about may its only now like little then "
    "can should made did us such great before must two these see know over much down after "
    "first good men own never most old shall day where those came come himself way work "
    "life without go make well through being long say might how am too even def again many "
    "back here think every people went same last thought away under take found hand eyes "
    "still place while just also young yet though against things get ever give god years "
    "off face nothing right once another left part saw house world head three took new "
    "love always mind father gr\xe9at m\xe8re na\xefve fa\xe7ade se\xf1or \xfcber caf\xe9"
).split()

ENTITIES = ["&eacute;", "&nbsp;", "&rsquo;", "&lsquo;", "&mdash;", "&ndash;", "&hellip;",
            "&ldquo;", "&rdquo;", "&amp;", "&egrave;", "&ccedil;", "&uuml;", "&copy;",
            "&Eacute;", "&AElig;", "&#8217;", "&#233;", "&quot;", "&frac12;"]

FACES = ["Times New Roman", "Arial", "Courier New", "Garamond", "Book Antiqua",
         "Verdana, Arial, Helvetica"]
COLORS = ["#000000", "#000080", "#800000", "#333333", "#008000", "black", "navy"]


class Book:
    def __init__(self, size):
        self.rng = random.Random(SEED)
        self.size = size
        self.parts = []
        self.length = 0

    def put(self, text):
        self.parts.append(text)
        self.length += len(text)

    def word(self):
        r = self.rng
        w = WORDS[min(int(r.expovariate(0.04)), len(WORDS) - 1)]
        roll = r.random()
        if roll < 0.06:
            w = w.capitalize()
        elif roll < 0.10:
            w = w + r.choice(ENTITIES)
        elif roll < 0.12:
            w = r.choice(ENTITIES) + w
        return w

    def sentence(self):
        r = self.rng
        n = r.randint(6, 24)
        words = [self.word() for _ in range(n)]
        words[0] = words[0].capitalize()
        return " ".join(words) + r.choice([".", ".", ".", "?", "!", ";", ":", ",&nbsp;"])

    def font_open(self):
        r = self.rng
        attrs = []
        if r.random() < 0.9:
            attrs.append('FACE="%s"' % r.choice(FACES))
        if r.random() < 0.8:
            attrs.append("SIZE=%d" % r.randint(1, 7) if r.random() < 0.5 else 'SIZE="%d"' % r.randint(1, 7))
        if r.random() < 0.5:
            attrs.append('COLOR="%s"' % r.choice(COLORS))
        if r.random() < 0.1:
            attrs.append('STYLE="font-variant:small-caps"')
        return "<FONT %s>" % " ".join(attrs)

    def run(self):
        """A run of text inside FONT, now and then bold, italic or underlined."""
        r = self.rng
        inner = " ".join(self.sentence() for _ in range(r.randint(1, 4)))
        roll = r.random()
        if roll < 0.15:
            inner = "<B>%s</B>" % inner
        elif roll < 0.28:
            inner = "<I>%s</I>" % inner
        elif roll < 0.32:
            inner = "<U>%s</U>" % inner
        elif roll < 0.38:
            inner = '<SPAN STYLE="mso-bidi-font-size:12.0pt;font-family:\'Times New Roman\'" LANG=EN-GB>%s</SPAN>' % inner
        return self.font_open() + inner + "</FONT>"

    def paragraph(self):
        r = self.rng
        align = r.choice(["JUSTIFY", "LEFT", "justify", "CENTER"])
        attrs = 'ALIGN=%s CLASS=MsoNormal STYLE="margin-top:0cm;margin-bottom:6.0pt;text-indent:1.25cm;line-height:150%%" LANG=EN-US' % align
        if r.random() < 0.3:
            attrs += "\r\nDIR=LTR"
        body = " ".join(self.run() for _ in range(r.randint(3, 14)))
        if r.random() < 0.1:
            body += ' <A HREF="#note%d" NAME="ref%d" TARGET=_self TITLE="Note">[%d]</A>' % (
                self.length, self.length, r.randint(1, 99))
        if r.random() < 0.05:
            body += '<BR CLEAR=ALL>'
        return "<P %s>%s</P>\r\n" % (attrs, body)

    def table(self, depth):
        r = self.rng
        out = ['<TABLE WIDTH="%d%%" BORDER=%d CELLPADDING=%d CELLSPACING=%d BGCOLOR="#FFFFFF" ALIGN=CENTER>\r\n'
               % (r.choice([100, 95, 90]), r.randint(0, 1), r.randint(0, 6), r.randint(0, 4))]
        if r.random() < 0.5:
            out.append("<TBODY>\r\n")
        for _ in range(r.randint(1, 3)):
            out.append('<TR VALIGN=TOP BGCOLOR="#F0F0F0">\r\n')
            for _ in range(r.randint(1, 3)):
                out.append('<TD WIDTH="%d%%" VALIGN=TOP ALIGN=LEFT BGCOLOR="#FFFFFF" NOWRAP HEIGHT=20>' % r.randint(10, 90))
                if depth < 3 and r.random() < 0.35:
                    out.append(self.table(depth + 1))
                else:
                    out.extend(self.paragraph() for _ in range(r.randint(1, 3)))
                out.append("</TD>\r\n")
            out.append("</TR>\r\n")
        if out[1] == "<TBODY>\r\n":
            out.append("</TBODY>\r\n")
        out.append("</TABLE>\r\n")
        return "".join(out)

    def chapter(self, number):
        r = self.rng
        self.put('<A NAME="chapter%d"></A>\r\n' % number)
        self.put('<CENTER><FONT FACE="Times New Roman" SIZE=5 COLOR="#000080"><B><I>Chapter %d</I></B></FONT></CENTER>\r\n' % number)
        self.put('<H2 ALIGN=CENTER CLASS=MsoTitle STYLE="page-break-before:always">%s</H2>\r\n' % self.sentence())
        while True:
            roll = r.random()
            if roll < 0.22:
                self.put(self.table(0))
            elif roll < 0.27:
                self.put('<DIV ALIGN=CENTER><IMG SRC="picture%d.jpg" ALT="Picture %d" WIDTH=320 HEIGHT=240 BORDER=0 HSPACE=4 VSPACE=4 ALIGN=MIDDLE></DIV>\r\n'
                         % (number, number))
            elif roll < 0.30:
                self.put('<HR NOSHADE SIZE=1 WIDTH="50%" ALIGN=CENTER>\r\n')
            else:
                self.put(self.paragraph())
            if r.random() < 0.03 or self.length >= self.size:
                break

    def write(self):
        self.put('<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">\r\n')
        self.put("<HTML>\r\n<HEAD>\r\n")
        self.put('<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=windows-1252">\r\n')
        self.put('<META NAME="Generator" CONTENT="Word processor 97">\r\n')
        self.put("<TITLE>An Old Book</TITLE>\r\n")
        self.put("<STYLE>\r\n<!--\r\np.MsoNormal { margin:0cm; font-size:12.0pt; }\r\n-->\r\n</STYLE>\r\n")
        self.put("</HEAD>\r\n")
        self.put('<BODY BGCOLOR="#FFFFFF" TEXT="#000000" LINK="#0000FF" VLINK="#800080" LANG=EN-US STYLE="tab-interval:36.0pt">\r\n')
        number = 0
        while self.length < self.size:
            number += 1
            self.chapter(number)
        self.put("</BODY>\r\n</HTML>\r\n")
        return "".join(self.parts)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    megabytes = float(sys.argv[2]) if len(sys.argv) > 2 else 16
    text = Book(int(megabytes * (1 << 20))).write()
    with open(sys.argv[1], "wb") as out:
        out.write(text.encode("latin-1"))


if __name__ == "__main__":
    main()
