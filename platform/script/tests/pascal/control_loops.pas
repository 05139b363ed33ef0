program ControlLoops;
{$mode delphi}
uses SysUtils, Math, DateUtils, StrUtils;
var i, n: Integer; s: String; ch: Char;
begin
  s := '';
  for i := 1 to 10 do
  begin
    if i = 3 then Continue;
    if i = 8 then Break;
    s := s + IntToStr(i);
  end;
  WriteLn(s);
  i := 0;
  while i < 100 do i := i * 2 + 1;
  WriteLn(IntToStr(i));
  n := 0;
  repeat
    Inc(n);
  until n * n > 50;
  WriteLn(IntToStr(n));
  s := '';
  for i := 5 downto 1 do s := s + IntToStr(i);
  WriteLn(s);
  s := '';
  for i := 1 to 0 do s := s + 'never';
  WriteLn('[' + s + ']');
  for ch := 'a' to 'e' do s := s + ch;
  WriteLn(s);
end.
