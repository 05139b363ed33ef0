program Strings;
{$mode delphi}
uses SysUtils;

var
  s, t: String;
  i, n: Integer;
  c: Char;

begin
  s := 'Hello, World';
  WriteLn(IntToStr(Length(s)));
  WriteLn(Copy(s, 1, 5) + '|' + Copy(s, 8, 100) + '|' + Copy(s, 0, 3) + '|' + Copy(s, 13, 2) + '|' + Copy(s, 5, 0));
  WriteLn(IntToStr(Pos('World', s)) + ' ' + IntToStr(Pos('o', s)) + ' ' + IntToStr(Pos('x', s)) + ' ' + IntToStr(Pos('', s)));
  WriteLn(s[1] + s[Length(s)]);
  t := s;
  t[1] := 'J';
  WriteLn(t + '|' + s);
  Delete(t, 1, 7);
  WriteLn(t);
  Insert('Big ', t, 1);
  WriteLn(t);
  Insert('!', t, 100);
  WriteLn(t);
  Delete(t, 0, 3);
  WriteLn(t);
  WriteLn(UpperCase('abcXYZ') + ' ' + LowerCase('ABCxyz'));
  WriteLn('[' + Trim('  x  ') + '][' + TrimLeft('  x  ') + '][' + TrimRight('  x  ') + ']');
  WriteLn(IntToStr(CompareText('abc', 'ABD')) + ' ' + IntToStr(CompareStr('b', 'a')) + ' ' + IntToStr(CompareText('a', 'A')));
  WriteLn(QuotedStr('it''s') + ' ' + StringOfChar('*', 5));
  WriteLn(StringReplace('a-b-c', '-', '+', [rfReplaceAll]) + ' ' + StringReplace('a-b-c', '-', '+', []) + ' ' + StringReplace('aXbx', 'x', '_', [rfReplaceAll, rfIgnoreCase]));
  WriteLn(IntToStr(StrToInt('123') + StrToInt(' 45')) + ' ' + IntToStr(StrToIntDef('12x', -1)) + ' ' + IntToStr(StrToInt('$FF')));
  WriteLn(IntToHex(255, 4) + ' ' + IntToHex(48879, 1));
  n := 0;
  for i := 1 to Length(s) do
    if s[i] in ['a'..'z'] then
      Inc(n);
  WriteLn(IntToStr(n));
  c := 'a';
  Inc(c);
  WriteLn(c + UpCase(c) + Chr(Ord(c) + 1));
  s := '';
  for c := 'a' to 'e' do
    s := s + c;
  WriteLn(s);
  s := 'x';
  for i := 1 to 5 do
    s := s + s;
  WriteLn(IntToStr(Length(s)));
  SetLength(s, 3);
  WriteLn(s);
  WriteLn('a' + 'b' + #65 + #$42 + 'c''d');
  if 'abc' < 'abd' then WriteLn('less');
  if 'B' > 'A' then WriteLn('greater');
  if 'abc' = 'ab' + 'c' then WriteLn('equal');
end.
