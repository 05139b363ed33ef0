program StringList;
{$mode delphi}
uses Classes, SysUtils, Math, DateUtils, StrUtils;
var l: TStringList;
begin
  l := TStringList.Create;
  try
    l.Add('pear');
    l.Add('apple');
    l.Add('fig');
    WriteLn(IntToStr(l.Count) + ' ' + l[0] + ' ' + IntToStr(l.IndexOf('fig')));
    l.Sort;
    WriteLn(l[0] + ',' + l[1] + ',' + l[2]);
    l.Delete(0);
    WriteLn(StringReplace(l.Text, #10, '|', [rfReplaceAll]));
    l.CommaText := 'a,b,"c d"';
    WriteLn(IntToStr(l.Count) + ' ' + l[2]);
    l.Values['k'] := 'v';
    WriteLn(l.Values['k'] + ' ' + l.Names[3]);
  finally
    l.Free;
  end;
end.
