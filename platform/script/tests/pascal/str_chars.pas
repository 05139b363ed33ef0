program StrChars;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var s, t: String; i, n: Integer; ch: Char;
begin
  s := 'a1 B2_c';
  n := 0;
  for i := 1 to Length(s) do
    if s[i] in ['0'..'9'] then Inc(n);
  WriteLn(IntToStr(n));
  t := '';
  for i := 1 to Length(s) do
    if s[i] in ['a'..'z', 'A'..'Z'] then t := t + UpCase(s[i]) else t := t + '.';
  WriteLn(t);
  ch := s[3];
  WriteLn('[' + ch + '] ' + IntToStr(Ord(ch)));
  WriteLn(#65#66 + #$43 + '''');
end.
