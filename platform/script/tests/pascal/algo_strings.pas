program AlgoStrings;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var s, r: String; i, words: Integer; inWord: Boolean;

function IsPalindrome(const t: String): Boolean;
var i: Integer;
begin
  Result := True;
  for i := 1 to Length(t) div 2 do
    if t[i] <> t[Length(t) - i + 1] then Exit(False);
end;
begin
  s := 'The quick brown fox jumps over the lazy dog';
  words := 0;
  inWord := False;
  for i := 1 to Length(s) do
    if s[i] = ' ' then inWord := False
    else if not inWord then begin inWord := True; Inc(words); end;
  WriteLn(IntToStr(words));
  r := '';
  for i := 1 to Length(s) do
    if Pos(LowerCase(s[i]), 'aeiou') > 0 then r := r + s[i];
  WriteLn(r);
  WriteLn(BoolToStr(IsPalindrome('racecar'), True) + ' ' + BoolToStr(IsPalindrome('abca'), True));
end.
